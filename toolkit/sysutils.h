// The toolkit's error classes. Every error raised by the toolkit or by a
// component built on it derives from Exception, which carries one message.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    const std::string& message() const noexcept { return Message; }

protected:
    std::string Message;
};

#define TOOLKIT_ERROR_CLASS(Name, Base)          \
    class Name : public Base {                   \
    public:                                      \
        explicit Name(std::string message)       \
            : Base(std::move(message)) {}        \
    }

TOOLKIT_ERROR_CLASS(EConvertError, Exception);     // impossible Assign
TOOLKIT_ERROR_CLASS(EOutOfMemory, Exception);      // an allocation failed
TOOLKIT_ERROR_CLASS(EOutOfResources, Exception);   // a GDI object could not be made
TOOLKIT_ERROR_CLASS(EInvalidCast, Exception);      // a failed typecast
TOOLKIT_ERROR_CLASS(EInvalidGraphic, Exception);   // unknown or unreadable picture
TOOLKIT_ERROR_CLASS(EInvalidOperation, Exception);
TOOLKIT_ERROR_CLASS(EStreamError, Exception);
TOOLKIT_ERROR_CLASS(EReadError, EStreamError);     // a stream read failed
TOOLKIT_ERROR_CLASS(EWriteError, EStreamError);    // a stream write failed
TOOLKIT_ERROR_CLASS(EFOpenError, EStreamError);    // a file could not be opened
TOOLKIT_ERROR_CLASS(EFCreateError, EStreamError);  // a file could not be created

// printf-style formatting into a std::string.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The system's text for an errno value ("No such file or directory").
std::string SysErrorMessage(int error);

// The folder part of a file name, without its last '/' ("/a/b.png" gives
// "/a", "/b.png" gives "/"); empty for a bare name.
std::string ExtractFileDir(const std::string& fileName);
// The last part of a file name, after its last '/'.
std::string ExtractFileName(const std::string& fileName);
// The file name made absolute against the current folder; an absolute name
// is returned as it is (nothing is resolved or checked).
std::string ExpandFileName(const std::string& fileName);

// Message texts of the toolkit.
extern const char* const SAssignError;        // "Cannot assign a %s to a %s"
extern const char* const SFOpenErrorEx;       // "Cannot open file \"%s\". %s"
extern const char* const SFCreateErrorEx;     // "Cannot create file \"%s\". %s"
extern const char* const SReadError;          // "Stream read error"
extern const char* const SWriteError;         // "Stream write error"
extern const char* const SFReadErrorEx;       // "Cannot read file \"%s\". %s"
extern const char* const SFWriteErrorEx;      // "Cannot write file \"%s\". %s"
extern const char* const SInvalidCast;        // "Invalid class typecast"
extern const char* const SOutOfMemory;        // "Out of memory"
extern const char* const SOutOfResources;     // "Out of system resources"
extern const char* const SUnknownExtension;   // "Unknown picture file extension (.%s)"
extern const char* const SInvalidBitmap;      // "Bitmap image is not valid"
extern const char* const SUnknownClipboardFormat;  // "Unsupported clipboard format"
