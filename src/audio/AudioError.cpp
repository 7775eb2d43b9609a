/*
 * Maps each AudioError to a short English sentence that is shown next to the error's fixed number.
 */
#include "AudioError.h"

namespace tavlo {

QString audioErrorText(AudioError error)
{
    switch (error) {
    case AudioError::Ok: return QStringLiteral("No error");
    case AudioError::Memory: return QStringLiteral("Out of memory");
    case AudioError::FileOpen: return QStringLiteral("The file cannot be opened");
    case AudioError::Driver: return QStringLiteral("No usable audio driver");
    case AudioError::Handle: return QStringLiteral("No such stream");
    case AudioError::Format: return QStringLiteral("The device cannot play this sample format");
    case AudioError::Position: return QStringLiteral("The position is past the end of the stream");
    case AudioError::Init: return QStringLiteral("The audio engine is not started");
    case AudioError::Start: return QStringLiteral("The output could not be started");
    case AudioError::IllegalParam: return QStringLiteral("A parameter is out of range");
    case AudioError::Device: return QStringLiteral("No such output device");
    case AudioError::NotAvailable: return QStringLiteral("Not available");
    case AudioError::FileFormat: return QStringLiteral("Not an audio file that can be played");
    case AudioError::Codec: return QStringLiteral("No decoder for this codec");
    case AudioError::Ended: return QStringLiteral("The stream has ended");
    // Unknown shares the fallback with any integer cast to AudioError that matches no enumerator,
    // so every value gets some text.
    case AudioError::Unknown: break;
    }
    return QStringLiteral("Unknown error");
}

} // namespace tavlo
