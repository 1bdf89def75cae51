#include "ui/boxes.h"

#include "drill/errors.h"
#include "ui/box_title.h"
#include "ui/captions.h"
#include "ui/centring.h"

#include <QApplication>
#include <QPushButton>
#include <QString>

#include <string>

namespace boxes {
namespace {

// The window's own boxes are centred on the screen, as the window is; the
// error and no-questions boxes go where Qt puts them.
enum class Placement { ByQt, Centred };

void show(QMessageBox& box, Placement placement)
{
    makeRoomForTitle(box);
    if (placement == Placement::Centred)
        centreOnEveryShow(&box);
    box.exec();
}

// A box with one OK button.
void showWithOk(QWidget* parent, const char* name, QMessageBox::Icon icon, const QString& title, const QString& text,
                Placement placement)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QLatin1String(name));
    box.button(QMessageBox::Ok)->setText(captions::kOk);
    show(box, placement);
}

} // namespace

drill::Answer confirm(QWidget* window)
{
    QuestionBox box(QMessageBox::Question, captions::kConfirmTitle, captions::kConfirmQuestion, QMessageBox::NoButton,
                    window);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    // One role for all three keeps them left to right in this order under
    // every desktop's button layout.
    QPushButton* yes = box.addButton(captions::kYes, QMessageBox::ActionRole);
    QPushButton* no = box.addButton(captions::kNo, QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(captions::kCancel, QMessageBox::ActionRole);
    yes->setObjectName(QStringLiteral("Yes"));
    no->setObjectName(QStringLiteral("No"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    show(box, Placement::Centred);
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes)
        return drill::Answer::Yes;
    if (clicked == no)
        return drill::Answer::No;
    return drill::Answer::Cancel;
}

void showRoundEnd(QWidget* window, const drill::RoundEnd& end)
{
    showWithOk(
        window, "RoundEndBox", QMessageBox::Information, captions::kWindow,
        captions::kRoundEnd.arg(QString::number(end.solved), QString::number(end.size), QString::number(end.next)),
        Placement::Centred);
}

void showErrorBox(QWidget* parent, const std::exception& error)
{
    const std::string text = drill::withFullStop(error.what());
    showWithOk(parent, "ErrorBox", QMessageBox::Critical, QApplication::applicationName(),
               QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), Placement::ByQt);
}

void tellNoQuestions(QWidget* parent, const QString& text)
{
    showWithOk(parent, "NoQuestionsBox", QMessageBox::Information, QApplication::applicationName(), text,
               Placement::ByQt);
}

} // namespace boxes
