#include "FuzzSupport.h"

#include "platform/SingleInstance.h"

namespace {

using fuzz::expect;
using namespace tavlo;

// How the frame judge answers as bytes arrive: a whole frame is incomplete
// until its last byte, a refused one stays refused whatever follows, and a
// good one is exactly what its message encodes to.
void checkFrame(const QByteArray &frame)
{
    HandOver message;
    const handover::Status status = handover::decode(frame, &message);
    if (status == handover::Status::Complete) {
        expect(handover::encode(message) == frame, "a good frame is what its message encodes to");
        for (const qsizetype cut : {qsizetype(0), qsizetype(3), handover::kHeaderSize, frame.size() / 2, frame.size() - 1})
            if (cut < frame.size())
                expect(handover::decode(frame.first(cut), nullptr) == handover::Status::Incomplete,
                       "a frame is incomplete until its last byte");
    }
    if (status == handover::Status::Invalid)
        expect(handover::decode(frame + 'x', nullptr) == handover::Status::Invalid, "a refused frame stays refused");
}

} // namespace

// The bytes as they might arrive on the socket, and then as the parts of a
// message that goes through encode and decode unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    checkFrame(bytes);

    HandOver message;
    message.code = HandOverCode(int(HandOverCode::ClearPlaylist) + (size ? data[0] % 5 : 0));
    const QStringList parts = QString::fromUtf8(bytes.mid(1)).split(u'\n');
    message.workingDirectory = parts.first();
    message.arguments = parts.mid(1);
    const QByteArray frame = handover::encode(message);
    expect(!frame.isEmpty() || message.arguments.size() > handover::kMaxArguments || size > handover::kMaxBody,
           "a message within bounds encodes");
    if (frame.isEmpty())
        return 0;
    HandOver decoded;
    expect(handover::decode(frame, &decoded) == handover::Status::Complete, "an encoded message decodes");
    expect(decoded == message, "an encoded message decodes unchanged");
    checkFrame(frame);
    return 0;
}
