#pragma once

#include "data/sjiscodec.h"

#include <QValidator>

// A box that holds at most maxBytes Shift-JIS bytes: a keystroke or paste that would go beyond
// is refused.
class ByteLengthValidator final : public QValidator {
public:
    ByteLengthValidator(int maxBytes, QObject *parent) : QValidator(parent), m_maxBytes(maxBytes) {}

    State validate(QString &input, int &) const override {
        return sjis::byteLength(input) <= m_maxBytes ? Acceptable : Invalid;
    }

private:
    int m_maxBytes;
};
