// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DIALOGFORM_H
#define DIALOGFORM_H

#include "ui_dialog.h"

// uic names the record after the form's class, which is also its translation context.
class DialogForm : public Ui_Dialog
{ };

#endif // DIALOGFORM_H
