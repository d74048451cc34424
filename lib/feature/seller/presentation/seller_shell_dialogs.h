#pragma once

// The shell's own overlays: the language sheet and the sign-out confirmation.


class ModalSheet;
class QWidget;

namespace seller {

class LanguageSwitcherBottomSheet {
public:
    // A modal sheet from the bottom with English and Khmer. The language in use only closes it;
    // another one switches the interface, is recorded, and then the sheet closes.
    static ModalSheet *show(QWidget *context);
};

// Asks whether to sign out. On yes, while `footer` is still there, the sign-in holder in its scope
// is told to sign out and the application's navigator is left with only the sign-in page,
// whatever becomes of the sign-out itself.
ModalSheet *confirmLogout(QWidget *footer);

} // namespace seller
