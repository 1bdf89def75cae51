#include "ui/text_panes.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <memory>
#include <utility>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
bool PasteGuardedEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source != nullptr && QPlainTextEdit::canInsertFromMimeData(source);
}

void PasteGuardedEdit::insertFromMimeData(const QMimeData* source)
{
    // Qt 6.4 reads the first of the offered formats without asking whether
    // there is one, and on X the clipboard offers none while nobody owns it.
    // Its text is read once, as the owner may go at any moment, and handed
    // on as plain text alone.
    const QString text = source != nullptr ? source->text() : QString();
    if (text.isEmpty())
        return;
    QMimeData plain;
    plain.setText(text);
    QPlainTextEdit::insertFromMimeData(&plain);
}
#endif

TextPane::~TextPane() = default;

void TextPane::keepTyped()
{
    kept_.clear();
    keeping_ = true;
}

void TextPane::replayTyped()
{
    keeping_ = false;
    for (const std::unique_ptr<QEvent>& event : std::exchange(kept_, {})) {
        if (event->type() == QEvent::KeyPress)
            TextPaneBase::keyPressEvent(static_cast<QKeyEvent*>(event.get()));
        else
            TextPaneBase::inputMethodEvent(static_cast<QInputMethodEvent*>(event.get()));
    }
}

void TextPane::dropTyped()
{
    keeping_ = false;
    kept_.clear();
}

void TextPane::keyPressEvent(QKeyEvent* event)
{
    TextPaneBase::keyPressEvent(event);
    // Only what the pane took: a key it passes on (Esc, a shortcut) did
    // nothing to its text.
    if (keeping_ && event->isAccepted())
        kept_.emplace_back(event->clone());
}

void TextPane::inputMethodEvent(QInputMethodEvent* event)
{
    TextPaneBase::inputMethodEvent(event);
    // The commit alone: what is still being composed is not typed yet, and
    // comes again with its commit.
    if (keeping_ && !event->commitString().isEmpty()) {
        auto commit = std::make_unique<QInputMethodEvent>();
        commit->setCommitString(event->commitString(), event->replacementStart(), event->replacementLength());
        kept_.push_back(std::move(commit));
    }
}

void DblClickPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    TextPane::mouseDoubleClickEvent(event);
    // Only the primary button's double-click is one.
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}
