#pragma once

#include <QByteArray>

class QTcpSocket;

namespace marlix {

// Hands `bytes` to the system at once when nothing is queued before them.
// QTcpSocket::write only buffers and switches the socket's write notifier
// on, so the event loop writes the line on its next turn and switches the
// notifier off again: with the usual event dispatcher each switch wakes the
// loop, which costs more system calls than the line's own round trip. What
// the system does not take at once (a full send buffer) or refuses is
// queued on the socket as QTcpSocket::write would, so order, back-pressure
// (bytesToWrite) and errors (errorOccurred) stay the socket's own.
void WriteNow(QTcpSocket& socket, const QByteArray& bytes);

}  // namespace marlix
