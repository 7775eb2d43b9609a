#pragma once

#include <QString>

namespace tavlo {

// Failures of the audio engine. The numbers are fixed: the number alone is
// what a failed play shows the user.
enum class AudioError : int {
    Ok = 0,
    Memory = 1,        // out of memory
    FileOpen = 2,      // the file cannot be opened
    Driver = 3,        // no usable output driver
    Handle = 5,        // no such stream
    Format = 6,        // a sample format the device cannot play
    Position = 7,      // the position is past the end
    Init = 8,          // the engine is not started
    Start = 9,         // the output could not be started
    IllegalParam = 20, // a parameter is out of range
    Device = 23,       // no such output device
    NotAvailable = 37, // not available
    FileFormat = 41,   // not an audio file the engine can play
    Codec = 44,        // no decoder for the codec
    Ended = 45,        // the stream has ended
    Unknown = -1,
};

QString audioErrorText(AudioError error);
inline int audioErrorCode(AudioError error) { return static_cast<int>(error); }

} // namespace tavlo
