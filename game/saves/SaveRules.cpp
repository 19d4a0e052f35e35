// The save's and the deletion's rules.
#include "game/saves/SaveRules.h"

namespace SaveRules {

SaveRule decideSave(const SlotFacts& f, bool replacingShown)
{
    if (f.file == FileAt::Nothing)
        return SaveRule::WriteIntoEmpty;
    if (f.file == FileAt::Another)
        return SaveRule::KeepAsideNotASave;
    if (f.ownSave)
        return SaveRule::WriteOverOwn;
    // A whole save this copy did not write: whoever wrote it is not overruled unseen.
    if (f.listedUsed && !f.describedHere) {
        if (replacingShown && f.shownIsOnDisk)
            return SaveRule::WriteOverShown;
        // A copy's save writes its file and the list together: a stamp the list does not follow
        // is a file put back by hand, unless a copy may be between the two writes.
        return f.stamped && !f.stampAgreesWithList && !f.anotherMayBeSaving ? SaveRule::RefusePutBack
                                                                             : SaveRule::RefuseSavedByAnotherCopy;
    }
    return f.sameCampaign ? SaveRule::WriteOverSame : SaveRule::KeepAsideOther;
}

bool refuses(SaveRule rule)
{
    return rule == SaveRule::RefuseSavedByAnotherCopy || rule == SaveRule::RefusePutBack;
}

bool keepsAside(SaveRule rule)
{
    return rule == SaveRule::KeepAsideNotASave || rule == SaveRule::KeepAsideOther;
}

const char* nameOf(SaveRule rule)
{
    switch (rule) {
    case SaveRule::WriteOverOwn: return "write over its own save";
    case SaveRule::WriteIntoEmpty: return "write into an empty slot";
    case SaveRule::KeepAsideNotASave: return "keep aside what is no save";
    case SaveRule::RefuseSavedByAnotherCopy: return "refuse: another copy's save";
    case SaveRule::RefusePutBack: return "refuse: a file put back";
    case SaveRule::WriteOverShown: return "write over the save shown";
    case SaveRule::KeepAsideOther: return "keep aside another save";
    case SaveRule::WriteOverSame: return "write over this campaign's save";
    }
    return "";
}

DeleteRule decideDelete(const SlotFacts& f, bool shownUsed)
{
    if (!shownUsed)
        return DeleteRule::NothingShown;
    if (!f.shownIsOnDisk)
        return DeleteRule::RefuseChanged;
    return f.rebuildFinds ? DeleteRule::MoveAsideSave : DeleteRule::ClearListOnly;
}

const char* nameOf(DeleteRule rule)
{
    switch (rule) {
    case DeleteRule::NothingShown: return "nothing shown";
    case DeleteRule::RefuseChanged: return "refuse: the slot changed";
    case DeleteRule::MoveAsideSave: return "move the save aside";
    case DeleteRule::ClearListOnly: return "clear the list only";
    }
    return "";
}

}  // namespace SaveRules
