/*
 * Maps toolbar buttons to a form's flags and sets those flags for browsing and editing. Both
 * setters write into the RecordFlags passed in and leave mexit, mknjizi, mprenos_gk and mprenos_ir
 * alone.
 */
#include "app/framework/RecordFlags.h"

namespace gk::app {

bool& RecordFlags::flag(NavButton button)
{
    switch (button) {
    case NavButton::First:
        return mfirst;
    case NavButton::Previous:
        return mprevious;
    case NavButton::Next:
        return mnext;
    case NavButton::Last:
        return mlast;
    case NavButton::Goto:
        return mgoto;
    case NavButton::New:
        return mnew;
    case NavButton::Uredi:
        return muredi;
    case NavButton::Save:
        return msave;
    case NavButton::Delete:
        return mdelete;
    case NavButton::Undo:
        return mundo;
    // Both cases leave the switch and reach mtisk, so writing through the reference for one button
    // changes the other as well.
    case NavButton::Pregled:
    case NavButton::Tisk:
        break;
    }
    return mtisk;
}

void setBrowsingFlags(RecordFlags& flags, int sto_up)
{
    flags.mfirst = flags.mprevious = flags.mnext = flags.mlast = flags.mgoto = true;
    flags.mtisk = flags.mnew = flags.muredi = flags.mundo = true;
    flags.msave = false;
    if (sto_up == 3)
        flags.mdelete = true;
}

void setEditingFlags(RecordFlags& flags)
{
    flags.mfirst = flags.mprevious = flags.mnext = flags.mlast = flags.mgoto = false;
    // mdelete is cleared here, and setBrowsingFlags() gives it back only at level 3.
    flags.mtisk = flags.mnew = flags.muredi = flags.mdelete = false;
    flags.mundo = flags.msave = true;
}

} // namespace gk::app
