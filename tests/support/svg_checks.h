// Reading SVG drawings back in tests: parsing, elements by name, and the
// check that every numeric attribute is a finite number.
#pragma once

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace plm::test {

// The whole text as a number (C locale); NaN, with a test failure, otherwise.
inline double svg_number(const char* text) {
    double v = std::nan("");
    const char* end = text + std::strlen(text);
    const auto r = std::from_chars(text, end, v);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == end) << "not a number: \"" << text << "\"";
    return v;
}

// The elements of one name below and including root, in document order.
inline std::vector<const tinyxml2::XMLElement*> svg_elements(const tinyxml2::XMLElement* root,
                                                             const char* name) {
    std::vector<const tinyxml2::XMLElement*> out;
    std::vector<const tinyxml2::XMLElement*> stack{root};
    while (!stack.empty()) {
        const tinyxml2::XMLElement* e = stack.back();
        stack.pop_back();
        if (std::strcmp(e->Name(), name) == 0) out.push_back(e);
        std::vector<const tinyxml2::XMLElement*> children;
        for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

struct ParsedSvg {
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* svg = nullptr;
    explicit ParsedSvg(const std::string& text) {
        EXPECT_EQ(doc.Parse(text.c_str()), tinyxml2::XML_SUCCESS);
        svg = doc.FirstChildElement("svg");
        EXPECT_NE(svg, nullptr);
    }
    std::vector<const tinyxml2::XMLElement*> all(const char* name) const {
        return svg ? svg_elements(svg, name) : std::vector<const tinyxml2::XMLElement*>{};
    }
};

// Every numeric attribute (sizes, coordinates, widths, polygon points) reads
// whole as a finite number, and the text holds no "nan" or "inf".
inline void expect_svg_numbers_finite(const std::string& text) {
    for (const char* word : {"nan", "inf", "NAN", "INF"}) EXPECT_EQ(text.find(word), std::string::npos) << word;
    ParsedSvg p(text);
    if (!p.svg) return;
    int checked = 0;
    std::vector<const tinyxml2::XMLElement*> stack{p.svg};
    while (!stack.empty()) {
        const tinyxml2::XMLElement* e = stack.back();
        stack.pop_back();
        for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) stack.push_back(c);
        for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
            const std::string name = a->Name();
            if (name == "points") {
                std::string pts = a->Value();
                for (char& ch : pts)
                    if (ch == ',') ch = ' ';
                std::istringstream words(pts);
                std::string w;
                while (words >> w) EXPECT_TRUE(std::isfinite(svg_number(w.c_str())));
                ++checked;
            } else if (name == "width" || name == "height" || name == "x1" || name == "y1" || name == "x2" ||
                       name == "y2" || name == "stroke-width") {
                EXPECT_TRUE(std::isfinite(svg_number(a->Value()))) << name;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace plm::test
