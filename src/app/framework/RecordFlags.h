#pragma once

#include <array>

namespace gk::app {

// The twelve buttons of the navigation toolbar, in the toolbar's order.
enum class NavButton { First, Previous, Next, Last, Goto, New, Uredi, Save, Delete, Undo, Pregled, Tisk };

inline constexpr std::array<NavButton, 12> allNavButtons{
    NavButton::First, NavButton::Previous, NavButton::Next, NavButton::Last,   NavButton::Goto,    NavButton::New,
    NavButton::Uredi, NavButton::Save,     NavButton::Delete, NavButton::Undo, NavButton::Pregled, NavButton::Tisk};

// Which toolbar buttons a record form offers while it is active. The form keeps them while it
// is not active, so that its state comes back when it is active again. Preview and Print share
// `mtisk`. The last four flags are read by derived forms only; no button reads them.
struct RecordFlags {
    bool mfirst = true;
    bool mprevious = true;
    bool mnext = true;
    bool mlast = true;
    bool mgoto = true;
    bool mnew = true;
    bool muredi = true;
    bool msave = false;
    bool mundo = false;
    bool mdelete = false;
    bool mtisk = true;

    bool mexit = true;
    bool mknjizi = true;
    bool mprenos_gk = true;
    bool mprenos_ir = true;

    bool& flag(NavButton button);
    bool flag(NavButton button) const { return const_cast<RecordFlags*>(this)->flag(button); }
};

// The flags of the browsing state. Only a user of exactly level 3 gets Delete from here; any
// other level keeps what the form had (a derived form may have set it).
void setBrowsingFlags(RecordFlags& flags, int sto_up);
// The flags of the editing state: only Save and Undo.
void setEditingFlags(RecordFlags& flags);

} // namespace gk::app
