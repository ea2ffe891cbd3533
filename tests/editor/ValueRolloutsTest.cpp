// The value rollouts: one rollout per group in the type's value dialog, a
// label and an edit box per value at their places; values shown in the
// boxes and taken back from a box only when it was finished with Enter.
#include <climits>
#include <cstring>
#include <utility>

#include "editor/EditorFixture.h"
#include "editor/ValueRollouts.h"
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

namespace {
struct Values {
    bool flag = true;
    int32_t count = 7;
    float speed = 1.5f;
    char label[8] = "lamp";
};

class TestValues : public TValueContainer {
public:
    Values* target = nullptr;
    void DeclareValues() override {
        AddEntry(kBool, "Flag", "Switches");
        AddEntry(kInt, "Count", "Switches");
        AddEntry(kFloat, "Speed", "Motion");
        AddEntry(kString, "Label", "Motion");
    }
    void BindValue(int& index) override {
        BindEntry(index, &target->flag);
        BindEntry(index, &target->count);
        BindEntry(index, &target->speed);
        BindEntry(index, target->label, sizeof target->label);
    }
};
}  // namespace

TEST_F(EditorTest, RolloutsShowTheValuesAndTakeBackWhatWasEntered) {
    Base_Widget* dialog = g_GUI.AddWindow("IDD_TestValues", 0.2f, 0.3f, 0.3f, 0.6f);
    ASSERT_TRUE(dialog);
    dialog->Show();
    Values v;
    TestValues values;
    values.target = &v;
    values.DeclareValues();
    BuildRollouts(values, "IDD_TestValues");
    // A rollout where the group changes, named by the entry that starts it.
    Base_Widget* first = g_GUI.FindByID("rollout_IDD_TestValues0");
    Base_Widget* second = g_GUI.FindByID("rollout_IDD_TestValues2");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(g_GUI.FindByID("rollout_IDD_TestValues1"));
    EXPECT_STREQ(first->GetText(), "Switches");
    EXPECT_STREQ(second->GetText(), "Motion");
    EXPECT_NEAR(first->GetHeight(), (2 * 30 + 25) / 768.0f, 1e-6);
    EXPECT_NEAR(first->GetWidth(), 0.234375f, 1e-6);
    // Labels and boxes numbered over the whole container; the box of row 1
    // of the second rollout sits 30 reference pixels below row 0.
    const char* ids[8] = {"rollout_widget_IDD_TestValues0", "rollout_widget_IDD_TestValues1",
                          "rollout_widget_IDD_TestValues2", "rollout_widget_IDD_TestValues3",
                          "rollout_widget_IDD_TestValues4", "rollout_widget_IDD_TestValues5",
                          "rollout_widget_IDD_TestValues6", "rollout_widget_IDD_TestValues7"};
    for (const char* id : ids) ASSERT_TRUE(g_GUI.FindByID(id)) << id;
    EXPECT_STREQ(g_GUI.GetText(ids[4]), "Speed");
    EXPECT_EQ(g_GUI.FindByID(ids[7])->GetParent(), second);
    EXPECT_NEAR(g_GUI.FindByID(ids[7])->GetTop() - g_GUI.FindByID(ids[5])->GetTop(), 30 / 768.0f, 1e-6);
    EXPECT_STREQ(values.Entries()[2].widgetId, ids[5]);

    TNode node;
    values.SetNode(&node);
    values.BindValues();
    RefreshRollouts(values);
    EXPECT_STREQ(g_GUI.GetText(ids[1]), "1");
    EXPECT_STREQ(g_GUI.GetText(ids[3]), "7");
    EXPECT_STREQ(g_GUI.GetText(ids[5]), "1.5000");
    EXPECT_STREQ(g_GUI.GetText(ids[7]), "lamp");

    // Typed, but not entered: nothing changes. Entered: taken, strings cut to their field.
    g_GUI.SetText(ids[5], "2.25");
    ReadRollouts(values);
    EXPECT_FLOAT_EQ(v.speed, 1.5f);
    g_GUI.SetLastCommand(ids[5], 5);
    ReadRollouts(values);
    EXPECT_FLOAT_EQ(v.speed, 2.25f);
    g_GUI.SetText(ids[7], "a much longer label");
    g_GUI.SetLastCommand(ids[7], 5);
    ReadRollouts(values);
    EXPECT_STREQ(v.label, "a much ");
    g_GUI.SetText(ids[1], "0");
    g_GUI.SetLastCommand(ids[1], 5);
    ReadRollouts(values);
    EXPECT_FALSE(v.flag);
    g_GUI.SetText(ids[3], "x");  // not a number: the value stays
    g_GUI.SetLastCommand(ids[3], 5);
    ReadRollouts(values);
    EXPECT_EQ(v.count, 7);
    // Numbers past the field's range are held at its ends; "%i"'s bases stay.
    const std::pair<const char*, int32_t> counts[] = {
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"0x10", 16}, {"-12", -12}};
    for (const auto& [typed, expected] : counts) {
        g_GUI.SetText(ids[3], typed);
        g_GUI.SetLastCommand(ids[3], 5);
        ReadRollouts(values);
        EXPECT_EQ(v.count, expected) << typed;
    }
}

TEST_F(EditorTest, CtrlQWESetTheTransformModeAndTheButtonsFollow) {
    const struct {
        uint8_t key;
        int mode;
        const char* on;
    } cases[] = {{DIK_W, 2, "IDCP_Rotate"}, {DIK_E, 3, "IDCP_Scale"}, {DIK_Q, 1, "IDCP_Move"}};
    for (const auto& c : cases) {
        Key(c.key, {DIK_LCONTROL});
        EXPECT_EQ(app->editing.TransformMode(), c.mode);
        EXPECT_EQ(g_Scene.manipulator.mode, c.mode - 1);
        for (const char* b : {"IDCP_Move", "IDCP_Rotate", "IDCP_Scale"})
            EXPECT_EQ(g_GUI.GetCheck(b), std::strcmp(b, c.on) == 0 ? 1 : 0) << b;
    }
    // A click on the button that is on leaves it on.
    ClickOn("IDCP_Move");
    EXPECT_EQ(g_GUI.GetCheck("IDCP_Move"), 1);
    ClickOn("IDCP_Rotate");
    EXPECT_EQ(app->editing.TransformMode(), 2);
    EXPECT_EQ(g_GUI.GetCheck("IDCP_Move"), 0);
    // The right Control key does not count.
    Key(DIK_E, {DIK_RCONTROL});
    EXPECT_EQ(app->editing.TransformMode(), 2);
}
