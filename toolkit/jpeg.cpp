// JPEG pictures through libjpeg. libjpeg reports errors through a handler
// that must not return; ours jumps back to the call with longjmp, and the
// error is raised from there, so no C++ frame is ever skipped.
#include "toolkit/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

// Decodes JPEG data into 24-bit bitmaps, encodes bitmaps as JPEG, and wraps both in a graphic
// class registered for two file extensions. TJPEGImage keeps the compressed bytes beside the
// bitmap decoded from them; loading and assigning a non-empty source go through SetData, which
// replaces both together. Saving writes the stored bytes, while drawing uses the bitmap.
// DecodeJpeg and EncodeJpeg own the libjpeg state and raise the errors; the step functions they
// call hold the setjmp and report failure by returning false.
const char* const SJPEGError = "JPEG error: %s";
const char* const SJPEGTooLarge = "JPEG image is too large to be decoded";
const char* const SChangeJPGSize = "Cannot change the size of a JPEG image";

namespace {

// The largest decoded image accepted (24-bit pixels).
constexpr uint64_t MaxDecodedBytes = uint64_t(1) << 30;

// Lives beside the libjpeg struct whose err member points into it, so the two must stay at the
// same address together while in use.
struct ErrorHandler {
    jpeg_error_mgr Manager;  // first, so that libjpeg's pointer is ours too
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ExitWithError(j_common_ptr info) {
    // Works because Manager is the first member, so both structs start at the same address.
    auto* handler = reinterpret_cast<ErrorHandler*>(info->err);
    (*info->err->format_message)(info, handler->Message);
    // The text is formatted before the jump, while the libjpeg state that describes the error is
    // still at hand. The value 1 makes setjmp return a second time, now as true.
    std::longjmp(handler->Jump, 1);
}

// Warnings (for example data that ends early) are not printed; the decoder
// goes on as well as it can.
void IgnoreMessage(j_common_ptr, int) {}

void InstallHandler(jpeg_common_struct* info, ErrorHandler& handler) {
    // jpeg_std_error fills in the whole table and must come first, or it would overwrite the two
    // replacements below.
    info->err = jpeg_std_error(&handler.Manager);
    handler.Manager.error_exit = ExitWithError;
    handler.Manager.emit_message = IgnoreMessage;
    handler.Message[0] = '\0';
}

// Owns a decompressor; destroying a zeroed one is harmless.
struct Decompressor {
    Decompressor() { std::memset(&Info, 0, sizeof Info); }
    // Runs on success, on a libjpeg error and on a C++ exception alike. The handler is still alive
    // at this point, as members are destroyed after this body.
    ~Decompressor() { jpeg_destroy_decompress(&Info); }
    jpeg_decompress_struct Info;
    ErrorHandler Handler;
};

struct Compressor {
    Compressor() { std::memset(&Info, 0, sizeof Info); }
    ~Compressor() {
        jpeg_destroy_compress(&Info);
        // jpeg_mem_dest leaves its malloc'ed buffer to the caller, and jpeg_destroy_compress does
        // not release it.
        free(Output);
    }
    jpeg_compress_struct Info;
    ErrorHandler Handler;
    unsigned char* Output = nullptr;
    unsigned long OutputSize = 0;
};

// Adobe's CMYK JPEG files store the inks inverted: 255 is no ink.
void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        int c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
        // From here on 255 means no ink in either case, so a channel is simply the product of its
        // ink value and black.
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        // Adding 127 rounds to nearest: y = 100 and k = 200 give 20127 / 255 = 78. Yellow sets
        // blue, magenta green and cyan red.
        bgr[3 * x] = uint8_t((y * k + 127) / 255);
        bgr[3 * x + 1] = uint8_t((m * k + 127) / 255);
        bgr[3 * x + 2] = uint8_t((c * k + 127) / 255);
    }
}

// The libjpeg part of decoding. Only objects without destructors live in
// this frame after setjmp, so the jump back skips nothing. False when
// libjpeg reported an error (its text is in the handler).
bool DecodeSteps(Decompressor& decoder, const uint8_t* data, size_t size, TBitmap* bitmap,
                 std::vector<uint8_t>& cmykRow) {
    jpeg_decompress_struct& info = decoder.Info;
    // Set before the first libjpeg call, because even creating the decompressor can report an
    // error.
    if (setjmp(decoder.Handler.Jump)) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // libjpeg turns YCCK into CMYK but not CMYK into RGB, so those files are converted row by row
    // below. The others are delivered as blue, green, red, the byte order of a 24-bit bitmap.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    // Fills in the output size without starting decompression, so that it can be checked before
    // the pixel memory is allocated.
    jpeg_calc_output_dimensions(&info);
    // The 64-bit cast keeps the product from wrapping. 20000 x 20000 x 3 is 1.2 billion bytes,
    // above the limit of 1073741824, while 18000 x 18000 x 3 is 972 million and passes.
    uint64_t bytes = uint64_t(info.output_width) * info.output_height * 3;
    if (bytes == 0 || bytes > MaxDecodedBytes) throw EInvalidGraphic(SJPEGTooLarge);
    jpeg_start_decompress(&info);

    int width = static_cast<int>(info.output_width);
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, static_cast<int>(info.output_height));
    if (cmyk) cmykRow.resize(size_t(width) * 4);
    bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        // The row number is read before jpeg_read_scanlines advances it. ScanLine counts from the
        // top as libjpeg does, so the bitmap's bottom-up storage does not matter.
        auto* target = static_cast<uint8_t*>(bitmap->ScanLine(static_cast<int>(info.output_scanline)));
        JSAMPROW row = cmyk ? cmykRow.data() : target;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) CmykRowToBgr(cmykRow.data(), target, width, inverted);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// The libjpeg part of encoding, under the same rule.
bool EncodeSteps(Compressor& encoder, TBitmap* bgr, int quality) {
    jpeg_compress_struct& info = encoder.Info;
    if (setjmp(encoder.Handler.Jump)) return false;
    jpeg_create_compress(&info);
    // Output is null here, so libjpeg allocates the buffer itself and enlarges it as needed.
    jpeg_mem_dest(&info, &encoder.Output, &encoder.OutputSize);
    info.image_width = static_cast<JDIMENSION>(bgr->Width());
    info.image_height = static_cast<JDIMENSION>(bgr->Height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // The defaults depend on the input colour space, so it has to be set before this call; the
    // quality comes after, or it would be reset.
    jpeg_set_defaults(&info);
    // Clamped to 1..100, so 0 becomes 1 and 150 becomes 100. TRUE keeps the quantisation values
    // within the 8-bit range of baseline JPEG.
    jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = static_cast<JSAMPROW>(bgr->ScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

// On failure the bitmap may already be resized and partly filled, so pass one that can be thrown
// away, as SetData does.
void DecodeJpeg(const uint8_t* data, size_t size, TBitmap* bitmap) {
    if (size == 0) throw EInvalidGraphic(Format(SJPEGError, "Empty input file"));
    Decompressor decoder;
    // The handler must be in place before the decompressor is created; creation keeps this pointer
    // and reports its own errors through it.
    InstallHandler(reinterpret_cast<jpeg_common_struct*>(&decoder.Info), decoder.Handler);
    // Owned by this frame because a longjmp out of DecodeSteps must not skip a vector's
    // destructor.
    std::vector<uint8_t> cmykRow;
    if (!DecodeSteps(decoder, data, size, bitmap, cmykRow))
        throw EInvalidGraphic(Format(SJPEGError, decoder.Handler.Message));
}

std::vector<uint8_t> EncodeJpeg(TBitmap* bitmap, int quality) {
    TBitmap bgr;
    // Works on a copy, since the conversion to 24 bits would otherwise change the caller's bitmap.
    bgr.Assign(bitmap);
    bgr.SetPixelFormat(pf24bit);
    if (bgr.Width() <= 0 || bgr.Height() <= 0) throw EInvalidGraphic(Format(SJPEGError, "Empty image"));
    Compressor encoder;
    InstallHandler(reinterpret_cast<jpeg_common_struct*>(&encoder.Info), encoder.Handler);
    if (!EncodeSteps(encoder, &bgr, quality))
        throw EInvalidGraphic(Format(SJPEGError, encoder.Handler.Message));
    // The result is copied out before the encoder's destructor frees the buffer.
    return std::vector<uint8_t>(encoder.Output, encoder.Output + encoder.OutputSize);
}

// ---------------------------------------------------------------- TJPEGImage
const TGraphicClassInfo TJPEGImage::ClassInfo = {"TJPEGImage", []() -> TGraphic* { return new TJPEGImage; },
                                                 nullptr};

// Bitmap_ is set from the start, so methods can use it without a null test; an empty image is
// recognised by Data_ alone.
TJPEGImage::TJPEGImage() : Bitmap_(new TBitmap) {}

TJPEGImage::~TJPEGImage() { delete Bitmap_; }

// The new data replaces the old only when it decodes.
void TJPEGImage::SetData(std::vector<uint8_t> data) {
    auto decoded = std::make_unique<TBitmap>();
    // If this throws, the unique_ptr frees the new bitmap while the old one, its data and OnChange
    // stay untouched.
    DecodeJpeg(data.data(), data.size(), decoded.get());
    delete Bitmap_;
    Bitmap_ = decoded.release();
    Data_ = std::move(data);
    Changed();
}

void TJPEGImage::Assign(TPersistent* source) {
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(source)) {
        if (jpeg == this) return;
        // Handled apart because SetData raises EInvalidGraphic for empty data.
        if (jpeg->Empty()) {
            delete Bitmap_;
            Bitmap_ = new TBitmap;
            Data_.clear();
            Changed();
            return;
        }
        SetData(jpeg->Data_);
        return;
    }
    if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        // The bitmap is compressed and decoded again, so the image shows the JPEG losses at once.
        // An empty bitmap raises EInvalidGraphic.
        SetData(EncodeJpeg(bitmap, CompressionQuality));
        return;
    }
    TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        bitmap->Assign(Bitmap_);
        return;
    }
    TGraphic::AssignTo(dest);
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& rect) {
    if (!Empty()) canvas->StretchDraw(rect, Bitmap_);
}

bool TJPEGImage::GetEmpty() const { return Data_.empty(); }
int TJPEGImage::GetWidth() const { return Data_.empty() ? 0 : Bitmap_->Width(); }
int TJPEGImage::GetHeight() const { return Data_.empty() ? 0 : Bitmap_->Height(); }

void TJPEGImage::SetWidth(int) { throw EInvalidGraphic(SChangeJPGSize); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphic(SChangeJPGSize); }

// Reads to the end of the stream, so anything stored behind the image is consumed as well and
// becomes part of the data.
void TJPEGImage::LoadFromStream(TStream* stream) {
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    for (;;) {
        int64_t count = stream->Read(buffer, sizeof buffer);
        if (count <= 0) break;
        data.insert(data.end(), buffer, buffer + count);
    }
    SetData(std::move(data));
}

// Writes the bytes as they were loaded or encoded, so saving again loses no quality and
// CompressionQuality has no effect here.
void TJPEGImage::SaveToStream(TStream* stream) {
    if (!Data_.empty()) stream->WriteBuffer(Data_.data(), static_cast<int64_t>(Data_.size()));
}

void TJPEGImage::LoadFromClipboardFormat(uint16_t format, HANDLE data, HPALETTE palette) {
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(format, data, palette);
    // Goes through Assign, so the pasted image is compressed like any other bitmap.
    Assign(&bitmap);
}

void TJPEGImage::SaveToClipboardFormat(uint16_t& format, HANDLE& data, HPALETTE& palette) {
    Bitmap_->SaveToClipboardFormat(format, data, palette);
}

// ---------------------------------------------------------------- registration
namespace {

// The static object below registers the class during program start-up and takes it out again at
// exit.
struct JpegRegistration {
    JpegRegistration() {
        // The order matters: GraphicExtension answers with the first format of a class, here
        // "jpg".
        TPicture::RegisterFileFormat("jpg", "JPEG Image File", &TJPEGImage::ClassInfo);
        TPicture::RegisterFileFormat("jpeg", "JPEG Image File", &TJPEGImage::ClassInfo);
    }
    ~JpegRegistration() { TPicture::UnregisterGraphicClass(&TJPEGImage::ClassInfo); }
} jpegRegistration;

}  // namespace
