// The crib pane: a text pane that takes the crib in one edit and chooses how
// to wrap it.
#pragma once

#include "ui/controls.h"

class CribPane : public DblClickPane {
    Q_OBJECT

public:
    using DblClickPane::DblClickPane;

    // Empties the pane; the next crib wraps at word boundaries again.
    void clearCrib();
    // Appends the text in one edit.
    void appendCrib(const QString& text);
};
