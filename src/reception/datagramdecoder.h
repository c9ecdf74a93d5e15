#pragma once

#include "domain/receivedrecord.h"
#include "reception/transcription.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The receive record straight from the datagram's bytes: the same record recorddecoder::decode
// gives for the datagram's transcription, without writing the transcription first. Every text
// rule keeps its result (counts read as decimal digits, lists keeping the device's hexadecimal
// digits, positions past the end of a block giving empty text).
namespace datagramdecoder {

// receptionLines: date, time, sender address and port (transcription lines 0 to 3).
// blocks: transcription::acceptedBlocks(datagram), which must have accepted it.
ReceivedRecord decode(const QStringList &receptionLines, const QByteArray &datagram, const transcription::Blocks &blocks);

} // namespace datagramdecoder
