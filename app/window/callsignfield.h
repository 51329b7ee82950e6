// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef CALLSIGNFIELD_H
#define CALLSIGNFIELD_H

#include <QValidator>

// The callsign field upper-cases what is typed, pasted or set into it, as it goes in: AX.25
// addresses are upper-case letters and digits, and the field shows what goes out.
class CallsignValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    // Returns Acceptable, with the text upper-cased and the cursor where it was among the same
    // characters; never fails.
    State validate(QString &input, int &pos) const override;
};

#endif // CALLSIGNFIELD_H
