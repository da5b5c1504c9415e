#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Drives the modal dialogs a command opens, in order: queue what to do with each next modal widget,
// trigger the command, then assert on what the user saw.
class ModalDriver : public QObject {
    Q_OBJECT
public:
    // What one modal widget showed when the driver reached it.
    struct Seen {
        QString kind;      // "QMessageBox", "QFileDialog", "QInputDialog" or the widget's class name
        QString title;     // window title (the caption of a file dialog)
        QString text;      // message text, input dialog label, or file dialog name filters joined by ";;"
        QString directory; // file dialogs: the directory shown when it opened
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons; // message boxes
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString inputText; // input dialogs: the proposed text
    };

    ModalDriver();
    ~ModalDriver() override;

    void pressButton(QMessageBox::StandardButton button);
    void chooseFile(const QString& path);
    void cancelFileDialog();
    void enterText(const QString& text);
    void cancelInput();
    // Any other modal widget; the function must close it.
    void act(std::function<void(QWidget*)> handler);

    const QList<Seen>& seen() const { return seenList; }
    // Steps still queued, and modal widgets that appeared with nothing queued (they were rejected).
    int pending() const { return steps.size(); }
    const QStringList& problems() const { return problemList; }
    // Runs the event loop until every queued step ran or the timeout passed; true when all ran.
    bool waitDone(int timeoutMs = 5000);

private:
    struct Step {
        QString expected;
        std::function<void(QWidget*)> run;
    };
    void poll();
    void queue(const QString& expected, std::function<void(QWidget*)> run);

    QList<Step> steps;
    QList<Seen> seenList;
    QStringList problemList;
    QList<QPointer<QWidget>> handled;
    QTimer timer;
};
