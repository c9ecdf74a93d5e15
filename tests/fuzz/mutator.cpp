/*
 * Turns a seed list into fuzz inputs that can be reproduced. input builds a generator from the run
 * seed and the iteration alone, picks a seed, applies one to eight mutations through mutateOnce,
 * and cuts the result to the maximum size. Every random draw comes from that one generator in a
 * fixed order, so the same pair always gives the same bytes. This is how a printed iteration
 * reproduces a fault.
 */
#include "mutator.h"

#include <array>

namespace {

// Mutation 2 writes these values into single bytes. Mutation 9 uses one of them, with bit 0x20
// set, as its fill byte.
constexpr std::array<quint8, 12> InterestingBytes{0x00, 0x01, 0x02, 0x04, 0x08, 0x0A, 0x0D,
                                                  0x7F, 0x80, 0x81, 0xA7, 0xFF};
// Mutation 3 writes these values big-endian over two adjacent bytes.
constexpr std::array<quint16, 14> InterestingWords{0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0008,
                                                   0x0110, 0x0801, 0x0300, 0x0802, 0x7FFF, 0x8000, 0xFFFF};

// Returns 0 to size−1, or 0 when the size is empty. Callers pass size+1 when the position just
// past the end is allowed, as for insertions.
qsizetype position(QRandomGenerator &random, qsizetype size) {
    return size <= 0 ? 0 : qsizetype(random.bounded(quint64(size)));
}

} // namespace

QByteArray Mutator::input(quint64 runSeed, quint64 iteration) const {
    // The high 32 bits of the iteration are folded in by XOR, because the cast keeps only the low
    // 32 bits of the product sum.
    QRandomGenerator random(quint32(runSeed * 1000003u + iteration * 2654435761u) ^ quint32(iteration >> 32));
    // With no seeds, the input starts empty. Mutations that need bytes then do nothing, but the
    // insertions can still grow it.
    QByteArray data = m_seeds.isEmpty() ? QByteArray() : m_seeds.at(int(random.bounded(quint32(m_seeds.size()))));
    // bounded(8) gives 0 to 7, so there are 1 to 8 rounds.
    const int rounds = 1 + int(random.bounded(8));
    for (int i = 0; i < rounds; ++i)
        mutateOnce(data, random);
    if (data.size() > m_maxSize)
        data.truncate(m_maxSize);
    return data;
}

void Mutator::mutateOnce(QByteArray &data, QRandomGenerator &random) const {
    const qsizetype size = data.size();
    // bounded(11) gives 0 to 10, and 10 falls to the splice in default.
    switch (random.bounded(11)) {
    case 0:
        if (size > 0)
            data[position(random, size)] ^= char(1 << random.bounded(8));
        break;
    case 1:
        if (size > 0)
            data[position(random, size)] = char(random.bounded(256));
        break;
    case 2:
        if (size > 0)
            data[position(random, size)] = char(InterestingBytes[random.bounded(quint32(InterestingBytes.size()))]);
        break;
    case 3:
        if (size > 1) {
            // Drawing from size−1 keeps at+1 inside the data.
            const qsizetype at = position(random, size - 1);
            const quint16 word = InterestingWords[random.bounded(quint32(InterestingWords.size()))];
            data[at] = char(word >> 8);
            data[at + 1] = char(word & 0xFF);
        }
        break;
    case 4: {
        // A run of 1 to 16 random bytes is inserted anywhere, the end included.
        QByteArray run(1 + int(random.bounded(16)), Qt::Uninitialized);
        for (char &b : run)
            b = char(random.bounded(256));
        data.insert(position(random, size + 1), run);
        break;
    }
    case 5:
        if (size > 0) {
            const qsizetype at = position(random, size);
            // This erases 1 to min(size−at, 64) bytes. For example, with size 10 and at 7,
            // position(random, 3) gives 0 to 2, so 1 to 3 bytes are erased and nothing beyond the
            // end.
            data.remove(at, 1 + position(random, qMin<qsizetype>(size - at, 64)));
        }
        break;
    case 6:
        if (size > 0) {
            const qsizetype at = position(random, size);
            // A piece of the same bounded length is copied, repeated 1 to 4 times, and inserted at
            // a position drawn from the old size.
            const QByteArray piece = data.mid(at, 1 + position(random, qMin<qsizetype>(size - at, 64)));
            data.insert(position(random, size + 1), piece.repeated(1 + int(random.bounded(4))));
        }
        break;
    case 7:
        // The data keeps 0 to size bytes, so it may end up empty or unchanged.
        data.truncate(position(random, size + 1));
        break;
    case 8:
        data.insert(position(random, size + 1), random.bounded(2) ? QByteArray("\r\n") : QByteArray("\n"));
        break;
    case 9:
        // A long run: a huge line, a long name, a flood of one byte.
        data.insert(position(random, size + 1),
                    QByteArray(int(random.bounded(1, 20000)), char(InterestingBytes[random.bounded(12)] | 0x20)));
        break;
    default:
        if (!m_seeds.isEmpty()) {
            const QByteArray &other = m_seeds.at(int(random.bounded(quint32(m_seeds.size()))));
            const qsizetype from = position(random, other.size());
            // A prefix of 0 to size bytes is kept, and the other seed is appended from a random
            // offset to its end.
            data = data.left(position(random, size + 1)) + other.mid(from);
        }
        break;
    }
}
