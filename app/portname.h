#ifndef PORTNAME_H
#define PORTNAME_H

#include <QString>

// A port name as a message shows it: a long one (a paste into the wrong box, say) keeps its
// beginning and end around an ellipsis, so that the message still fits on the screen.
QString shownPortName(const QString &name);

#endif // PORTNAME_H
