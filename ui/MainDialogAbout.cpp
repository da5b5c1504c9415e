/*
 * Shows the about box and waits until it is closed. ShowCopyright joins translated pieces of rich
 * text with the version and the translator's name into one message and uses the logo as the box's
 * icon. It reads translatorName and changes no state of the window.
 */
#include "ui/MainDialog.h"

#include "texts/AppVersion.h"

#include <QImage>
#include <QMessageBox>
#include <QPixmap>

namespace {
// The program's home; until it has its own, an address that belongs to no one.
const char* const kWebsite = "https://oxlumen.example.org/";
const char* const kLogo = ":/images/oxl.png";
} // namespace

void MainDialog::ShowCopyright() {
    QMessageBox box(this);
    box.setWindowTitle(tr("About the Oxlumen "));

    // The body stays one literal so that the catalogues can key it; the address goes in afterwards.
    const QString body =
        tr("</h2>"
           "<p>Copyright (C) the Oxlumen contributors"
           "<p>Please visit official website for more informations:"
           "<p><a href=\"%1\">%1</a>"
           "<p>This program is free software: you can redistribute it and/or modify it under the "
           "terms of the GNU General Public License as published by the Free Software Foundation, "
           "either version 3 of the License, or (at your option) any later version."
           "<p>This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; "
           "without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. "
           "See the GNU General Public License for more details."
           "<p>You should have received a copy of the GNU General Public License along with this program. "
           "If not, see <a href=\"https://www.gnu.org/licenses/\">https://www.gnu.org/licenses/</a>."
           "<p>VST is a registered trademark of Steinberg Soft- und Hardware, GmbH.")
            .arg(QString::fromLatin1(kWebsite));
    const QString thanks =
        tr("<p>Thanks to our testers, translators and packagers, and to you for using this tool!");

    // The h2 heading opened here is closed by the tag at the start of body, so body has to follow
    // the version text directly. The version and the translator's name are joined on after arg has
    // run, so a percent sign in either is left alone.
    box.setText(tr("<h2>Oxlumen ") + AppVersion::instance()->fullVersionString() + body + thanks +
                tr("<p>English translation: ") + translatorName);

    const QPixmap logo = QPixmap::fromImage(QImage(QString::fromLatin1(kLogo)));
    // An image resource that cannot be loaded gives a null pixmap; the box then opens without an
    // icon.
    if (!logo.isNull())
        box.setIconPixmap(logo);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
