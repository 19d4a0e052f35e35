// The rules a save and a deletion decide by, case by case: what stands at the slot, who wrote it, what the list and the player were shown.
#include "game/saves/SaveRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SaveRules;

namespace {

// The facts of a whole save at the slot's name, stamped as the list describes it.
SlotFacts listedSave()
{
    // The fields not set here, among them ownSave, describedHere and anotherMayBeSaving, keep
    // their defaults, so the base case is a save made by another copy. The tables below rely on
    // that: unchanged and without the player's agreement, it must be refused.
    SlotFacts f;
    f.file = FileAt::Save;
    f.stamped = true;
    f.stampAgreesWithList = true;
    // Only the deletion table turns this off: the expected rule then drops from MoveAsideSave to
    // ClearListOnly.
    f.rebuildFinds = true;
    f.listedUsed = true;
    f.shownIsOnDisk = true;
    f.sameCampaign = true;
    return f;
}

// The facts come in by value, so the change touches a copy and the base case stays intact for the
// next row.
template <typename Change>
SlotFacts with(SlotFacts f, Change change)
{
    change(f);
    return f;
}

}  // namespace

TEST(SaveRules, ASaveWritesOnlyOverWhatThisCopyMayReplaceAndNeverBlamesACopyForAFilePutBack)
{
    struct Case {
        const char* name;
        SlotFacts facts;
        // The player's agreement counts only while shownIsOnDisk holds. With that fact false, the
        // same agreement still ends in RefuseSavedByAnotherCopy.
        bool replacingShown;
        SaveRule rule;
    };
    const SlotFacts own = with(listedSave(), [](SlotFacts& f) { f.ownSave = true; });
    // Most rows change one or two facts of a base case, so neighbouring rows show which fact
    // decides. Take listedSave: clearing stampAgreesWithList gives RefusePutBack, setting
    // anotherMayBeSaving as well gives RefuseSavedByAnotherCopy, and clearing the stamp alone but
    // with replacingShown true gives WriteOverShown. Likewise describedHere gives WriteOverSame,
    // but KeepAsideOther once sameCampaign is false. A save of this copy's own is written over
    // even when the list shown is out of date.
    const std::vector<Case> cases = {
        {"its own last save", own, false, SaveRule::WriteOverOwn},
        {"its own last save, the list changed by another copy", with(own, [](SlotFacts& f) { f.shownIsOnDisk = false; }),
         false, SaveRule::WriteOverOwn},
        {"nothing there", SlotFacts{}, false, SaveRule::WriteIntoEmpty},
        {"a folder or a file of another size", with(SlotFacts{}, [](SlotFacts& f) { f.file = FileAt::Another; }), false,
         SaveRule::KeepAsideNotASave},
        {"another copy's save", listedSave(), false, SaveRule::RefuseSavedByAnotherCopy},
        {"another copy's save the player agreed to replace", listedSave(), true, SaveRule::WriteOverShown},
        {"another copy's save, but not the one the player agreed to replace",
         with(listedSave(), [](SlotFacts& f) { f.shownIsOnDisk = false; }), true, SaveRule::RefuseSavedByAnotherCopy},
        {"an older file put back", with(listedSave(), [](SlotFacts& f) { f.stampAgreesWithList = false; }), false,
         SaveRule::RefusePutBack},
        {"a copy half-way through its save under a lock file replaced since",
         with(listedSave(), [](SlotFacts& f) { f.stampAgreesWithList = false; f.anotherMayBeSaving = true; }), false,
         SaveRule::RefuseSavedByAnotherCopy},
        {"an older file put back, the player agreed to replace the game shown",
         with(listedSave(), [](SlotFacts& f) { f.stampAgreesWithList = false; }), true, SaveRule::WriteOverShown},
        {"a save from before stamps another copy continued",
         with(listedSave(), [](SlotFacts& f) { f.stamped = f.stampAgreesWithList = false; }), false,
         SaveRule::RefuseSavedByAnotherCopy},
        {"a save of this campaign this copy described itself",
         with(listedSave(), [](SlotFacts& f) { f.describedHere = true; }), false, SaveRule::WriteOverSame},
        {"a save of another campaign this copy described itself",
         with(listedSave(), [](SlotFacts& f) { f.describedHere = true; f.sameCampaign = false; }), false,
         SaveRule::KeepAsideOther},
        {"a stamped save the list shows empty (a deletion of an older build)",
         with(listedSave(), [](SlotFacts& f) { f.listedUsed = false; f.sameCampaign = false; }), false,
         SaveRule::KeepAsideOther},
        {"a save from before stamps the list shows empty",
         with(listedSave(), [](SlotFacts& f) { f.listedUsed = f.stamped = f.sameCampaign = false; }), false,
         SaveRule::KeepAsideOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveRule rule = decideSave(c.facts, c.replacingShown);
        // Comparing names makes a failure print the two rules as words. It tells rules apart only
        // as long as nameOf gives each one its own text.
        EXPECT_STREQ(nameOf(rule), nameOf(c.rule));
        // Only a refusal leaves the slot alone; only what may not be written over is kept aside.
        EXPECT_EQ(refuses(rule), c.rule == SaveRule::RefuseSavedByAnotherCopy || c.rule == SaveRule::RefusePutBack);
        // The expected side is spelled out by rule, so a new rule that keeps a file aside has to
        // be added here too.
        EXPECT_EQ(keepsAside(rule), c.rule == SaveRule::KeepAsideNotASave || c.rule == SaveRule::KeepAsideOther);
    }
}

TEST(SaveRules, ADeletionRemovesOnlyTheGameShownAndPutsItWhereNoRebuildFindsIt)
{
    struct Case {
        const char* name;
        SlotFacts facts;
        // What the player saw in the row, kept apart from the facts on disk: when false, the
        // expected rule is NothingShown even though a whole listed save stands there.
        bool shownUsed;
        DeleteRule rule;
    };
    // Two different states end in ClearListOnly: no file at the name, and a file that no rebuild
    // would find. In both, shownIsOnDisk stays true; clearing it on a whole save gives
    // RefuseChanged instead.
    const std::vector<Case> cases = {
        {"the game shown", listedSave(), true, DeleteRule::MoveAsideSave},
        {"the game shown, from before stamps", with(listedSave(), [](SlotFacts& f) { f.stamped = false; }), true,
         DeleteRule::MoveAsideSave},
        {"another game than the one shown", with(listedSave(), [](SlotFacts& f) { f.shownIsOnDisk = false; }), true,
         DeleteRule::RefuseChanged},
        {"a row shown empty", listedSave(), false, DeleteRule::NothingShown},
        {"a listed game whose file is gone", with(SlotFacts{}, [](SlotFacts& f) { f.shownIsOnDisk = true; }), true,
         DeleteRule::ClearListOnly},
        {"a listed game whose file no rebuild takes (its stamp damaged)",
         with(listedSave(), [](SlotFacts& f) { f.rebuildFinds = false; }), true, DeleteRule::ClearListOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(nameOf(decideDelete(c.facts, c.shownUsed)), nameOf(c.rule));
    }
}
