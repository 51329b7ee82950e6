// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Shows a dialog of stock widgets with no behaviour behind them: the boxes stay empty, no port is
// opened and only Quit is connected.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Declared after the application object, so it is destroyed first; widgets must not outlive
    // QApplication.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Bench Floor"));

    auto *received = new QVBoxLayout;
    received->addWidget(new QLabel(QStringLiteral("Received Text:")));
    received->addWidget(new QPlainTextEdit);

    auto *controls = new QVBoxLayout;
    for (const char *label : {"Port:", "BaudRate:"}) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QLatin1String(label)));
        row->addWidget(new QComboBox);
        controls->addLayout(row);
    }
    auto *portButtons = new QHBoxLayout;
    portButtons->addWidget(new QLabel(QStringLiteral("Port")));
    portButtons->addWidget(new QPushButton(QStringLiteral("Open Port")));
    portButtons->addWidget(new QPushButton(QStringLiteral("Close Port")));
    controls->addLayout(portButtons);
    controls->addStretch();
    auto *callsign = new QHBoxLayout;
    callsign->addWidget(new QLabel(QStringLiteral("Callsign:")));
    callsign->addWidget(new QLineEdit);
    controls->addLayout(callsign);
    controls->addWidget(new QPushButton(QStringLiteral("Transmit KISS Frame")), 0, Qt::AlignRight);

    auto *columns = new QHBoxLayout;
    columns->addLayout(received);
    columns->addLayout(controls);
    // Giving this layout the dialog as parent hands over the whole tree: the nested layouts and
    // their widgets become the dialog's, which deletes them, so the bare new calls above need no
    // delete.
    auto *window = new QVBoxLayout(&dialog);
    window->addLayout(columns);
    auto *quit = new QPushButton(QStringLiteral("Quit"));
    // Closing the last visible window ends app.exec() by Qt's default, so this connection also
    // ends the process.
    QObject::connect(quit, &QPushButton::clicked, &dialog, &QDialog::close);
    window->addWidget(quit, 0, Qt::AlignRight);

    dialog.show();
    return app.exec();
}
