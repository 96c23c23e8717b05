/*
 * Offers the bytes to the system in one non-blocking send and queues on the socket only the part
 * the system did not take, so the bytes stay in order.
 */
#include "instrument/socket_write.h"

#include <QTcpSocket>
#include <cerrno>
#include <sys/socket.h>

namespace marlix {

void WriteNow(QTcpSocket& socket, const QByteArray& bytes) {
    qsizetype sent = 0;
    const qintptr fd = socket.socketDescriptor();
    // Only when the socket is connected and nothing is queued on it, since bytes sent now would
    // otherwise overtake those already queued.
    if (fd >= 0 && socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() == 0) {
        ssize_t n;
        do {
            n = ::send(static_cast<int>(fd), bytes.constData(), static_cast<size_t>(bytes.size()),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        // A send of 0 bytes or an error leaves `sent` at 0, so all the bytes are queued.
        if (n > 0) sent = n;
    }
    if (sent < bytes.size()) socket.write(bytes.constData() + sent, bytes.size() - sent);
}

}  // namespace marlix
