// The crease palette and the button dialog under X (xvfb-run), driven from
// inside their modal loops.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "app/crease_palette.h"
#include "app/dialog_modal.h"
#include "app/main_frame.h"
#include "model/elements.h"
#include "tests/app/gui_harness.h"

using namespace plm;
using plm::test::frame;

namespace {

// Runs `action` once the modal loop of `dialog` is running. A dialog still
// open after ten seconds is ended with -1, so a test that fails cannot hang.
int show_and(wxDialog& dialog, std::function<void()> action) {
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (dialog.IsModal()) dialog.EndModal(-1);
    });
    guard.StartOnce(10000);
    dialog.CallAfter(std::move(action));
    return dialog.ShowModal();
}

// A click as the button sends it.
void click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

TEST(CreasePalette, LayoutOfTheSixButtons) {
    DialogPalette d(&frame(), "crease type", "dialog");
    EXPECT_EQ(d.GetTitle(), "crease type");
    EXPECT_EQ(d.GetName(), "dialog");
    std::vector<std::vector<std::string>> rows;
    // What it asks stands above the buttons, in case the title is not shown.
    const wxSizerItemList& items = d.GetSizer()->GetChildren();
    ASSERT_FALSE(items.empty());
    ASSERT_TRUE(items.front()->IsWindow());
    EXPECT_EQ(items.front()->GetWindow()->GetLabel().utf8_string(), crease_type_question);
    for (wxSizerItem* row : items) {
        if (row == items.front()) continue;
        ASSERT_TRUE(row->IsSizer());
        EXPECT_EQ(row->GetProportion(), 0);
        EXPECT_EQ(row->GetFlag(), 0);
        rows.emplace_back();
        for (wxSizerItem* item : row->GetSizer()->GetChildren()) {
            ASSERT_TRUE(item->IsWindow());
            EXPECT_EQ(item->GetWindow()->GetName(), "button");
            rows.back().push_back(item->GetWindow()->GetLabel().utf8_string());
        }
    }
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"&Mount", "&Valley", "&Crease", "&Triang"},
                                                           {"M&ount Supplementary", "V&alley Supplementary"}}));
}

TEST(CreasePalette, EachButtonGivesItsCreaseCode) {
    struct Case {
        wxButton* DialogPalette::*button;
        int code;
    };
    const Case cases[] = {
        {&DialogPalette::mount, edge_mountain},
        {&DialogPalette::valley, edge_valley},
        {&DialogPalette::crease, edge_unassigned},
        {&DialogPalette::triang, edge_flat},
        {&DialogPalette::mount_supplementary, edge_supp_mountain},
        {&DialogPalette::valley_supplementary, edge_supp_valley},
    };
    for (const Case& c : cases) {
        DialogPalette d(&frame(), "crease type", "dialog");
        EXPECT_EQ(show_and(d, [&] { click(d.*c.button); }), c.code);
    }
}

// The focus starts on "&Crease": Space right after opening picks it.
TEST(CreasePalette, SpaceRightAfterOpeningPicksCrease) {
    DialogPalette d(&frame(), "crease type", "dialog");
    const int result = show_and(d, [&] {
        wxUIActionSimulator sim;
        sim.MouseMove(d.GetScreenPosition() + wxPoint(d.GetSize().x / 2, d.GetSize().y / 2));
        sim.Char(' ');
    });
    EXPECT_EQ(result, edge_unassigned);
}

// Closed without a choice, the palette gives the cancel id; the crease type
// then stays what it was, so the assign tool never writes a non-crease code.
TEST(CreasePalette, ClosedWithoutAChoiceKeepsTheCreaseType) {
    DialogPalette d(&frame(), "crease type", "dialog");
    const int result = show_and(d, [&] { d.Close(); });
    EXPECT_EQ(result, wxID_CANCEL);
    struct Case {
        int result, previous, kept;
    };
    for (const Case& c : {Case{wxID_CANCEL, 3, 3}, {-1, 1, 1}, {6, 2, 2}, {0, 3, 0}, {4, 1, 4}, {5, 0, 5}})
        EXPECT_EQ(crease_type_after_palette(c.result, c.previous), c.kept) << c.result;
}

// Buttons added after construction end the dialog with their own ids.
TEST(DialogModalTest, AnyButtonEndsItWithItsId) {
    for (int pressed : {1234, 4321}) {
        DialogModal d(&frame(), "choose");
        EXPECT_EQ(d.GetName(), "dialog");
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* a = new wxButton(&d, 1234, "&First");
        auto* b = new wxButton(&d, 4321, "&Second");
        row->Add(a);
        row->Add(b);
        d.SetSizerAndFit(row);
        EXPECT_EQ(show_and(d, [&] { click(pressed == 1234 ? a : b); }), pressed);
    }
    DialogModal d(&frame(), "choose");
    new wxButton(&d, 1234, "&First");
    EXPECT_EQ(show_and(d, [&] { d.Close(); }), wxID_CANCEL);
}

}  // namespace
