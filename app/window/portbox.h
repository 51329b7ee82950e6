// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTBOX_H
#define PORTBOX_H

#include "portlist.h"

class QComboBox;
class QEvent;

// How the port box shows its ports: what each says of itself, and names longer than the box, such
// as those under /dev/serial/by-id/, which the form keeps narrow, whole in the list and the tooltip.
namespace PortBox {

// The tooltip of the entry's row: the serial port's or the server's, as below.
QString toolTip(const PortList::Entry &entry);

// One line for each thing the port says of itself; empty when it says nothing.
QString toolTip(const PortList::FoundPort &port);

// The TNC program listening at the server's port, named as found there, or as the one that usually
// listens there; and its AGW port where that is only guessed.
QString toolTip(const KissServers::Server &server);

// Makes the box's rows the entries, leaving rows that are already right as they are.
void showEntries(QComboBox &box, const QList<PortList::Entry> &entries);

// The user's ways of opening a combo box's list: a press on it, F4, Alt+Down.
bool opensList(const QEvent &event);

// Makes the box's drop-down list at least as wide as its widest entry, wider than the box where
// need be. To be called again whenever the entries change.
void fitListToEntries(QComboBox &box);

// Keeps the box's tooltip the whole name in it, picked from the list or typed, and below it the
// note, where one is given.
void showNameAsToolTip(QComboBox &box, const QString &note = QString());

// Puts the line edit of a box made editable after its window was built back beside the box in the
// focus chain. Qt adds the new edit at the chain's end, where Shift+Tab from the window's first
// control reaches the box and then skips every control after it.
void keepEditInFocusOrder(QComboBox &box);

} // namespace PortBox

#endif // PORTBOX_H
