#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

// Byte-level mutations of a seed, in the manner of a coverage-blind fuzzer: bit flips, random and
// boundary bytes, big-endian 16-bit boundary values (block types and lengths), inserted, erased
// and repeated runs, truncation, line breaks, long runs and splices with another seed. Every
// input is reproducible from (seed, iteration).
class Mutator final {
public:
    Mutator(const QList<QByteArray> &seeds, qsizetype maxSize) : m_seeds(seeds), m_maxSize(maxSize) {}

    QByteArray input(quint64 runSeed, quint64 iteration) const;

private:
    void mutateOnce(QByteArray &data, QRandomGenerator &random) const;

    QList<QByteArray> m_seeds;
    qsizetype m_maxSize;
};
