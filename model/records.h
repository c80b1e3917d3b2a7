// The model's records beside the mesh: edge groups, orient records, vertex
// motion paths and named element sets. They name elements by non-owning
// pointers, which the model's copy re-maps.
#pragma once

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "linalg/dense.h"
#include "linalg/vector3d.h"
#include "model/elements.h"

namespace plm {

// Half-edges held to equal length, equal fold angle or equal tension.
class Edgegroup : public Component {
public:
    std::list<Edge*> edges;
    std::string get_type_name() const override { return "EdgeGroup"; }
};

// Two vertex triples that define a repeat transform.
class Orient : public Component {
public:
    std::vector<Vert*> verts;  // exactly six
    std::string get_type_name() const override { return "Orient"; }
    // 4x4 map of frame 0-2 onto frame 3-5 (forward) or back; the identity
    // when a frame is degenerate.
    Matrix get_transform(bool forward) const;
};

// Positions of one vertex at numbered keyframes.
class MotionPath : public Component {
public:
    Vert* vert = nullptr;
    std::unordered_map<int, vector3dT<double>> keyframes;
    std::string get_type_name() const override { return "MotionPath"; }
    bool Exist(int frame) const { return keyframes.count(frame) != 0; }
    vector3dT<double> get_point(int frame) const;
};

// Named sets of elements.
struct TagSet {
    std::string name;
    std::list<Face*> faces;
    std::list<Vert*> verts;
    std::list<Edge*> edges;
};

}  // namespace plm
