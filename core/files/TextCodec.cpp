#include "core/files/TextCodec.h"

#include <bit>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velmora {

namespace {
// Windows-1252 differs from Latin-1 only in 0x80..0x9F; undefined bytes map to
// themselves (as Windows' own converter does).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Well-formed UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF), byte by byte.
bool isWellFormedUtf8Scalar(const char* data, qsizetype size) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = s + size;
    while (s < end) {
        // Most of a catalogue is ASCII: skip it eight bytes at a time, and jump
        // straight to the first non-ASCII byte of a mixed block.
        if (end - s >= 8) {
            quint64 word;
            std::memcpy(&word, s, 8);
            const quint64 high = word & 0x8080808080808080ULL;
            if (!high) {
                s += 8;
                continue;
            }
            s += std::countr_zero(high) / 8;  // little-endian: the lowest set bit is the first byte
        } else if (*s < 0x80) {
            ++s;
            continue;
        }
        const unsigned char c = *s;
        if (c >= 0xC2 && c <= 0xDF) {  // two bytes: the separator's characters and most accents
            if (end - s < 2 || (s[1] & 0xC0) != 0x80) return false;
            s += 2;
            continue;
        }
        int extra;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
        if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) lo = 0xA0;  // no overlongs
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (end - s <= extra) return false;
        if (s[1] < lo || s[1] > hi) return false;
        for (int i = 2; i <= extra; ++i)
            if ((s[i] & 0xC0) != 0x80) return false;
        s += extra + 1;
    }
    return true;
}

#if defined(__x86_64__)
// Vectorised UTF-8 validation (the published lookup-table method): each 16-byte
// block is checked against its previous three bytes with three nibble lookups.
namespace simd {
constexpr uint8_t kTooShort = 1 << 0, kTooLong = 1 << 1, kOverlong3 = 1 << 2, kTooLarge = 1 << 3,
                  kSurrogate = 1 << 4, kOverlong2 = 1 << 5, kTooLarge1000 = 1 << 6, kOverlong4 = 1 << 6,
                  kTwoConts = 1 << 7;
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("ssse3,sse4.1"))) inline __m128i nibbleHigh(__m128i v) {
    return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
}

__attribute__((target("ssse3,sse4.1"), always_inline)) inline __m128i blockError(__m128i input, __m128i previous) {
    const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
    const __m128i byte1High = _mm_shuffle_epi8(
        _mm_setr_epi8(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
                      kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
                      kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
        nibbleHigh(prev1));
    constexpr uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;
    const __m128i byte1Low = _mm_shuffle_epi8(
        _mm_setr_epi8(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
                      kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
                      kLarge | kSurrogate, kLarge, kLarge),
        _mm_and_si128(prev1, _mm_set1_epi8(0x0F)));
    constexpr uint8_t kCont = kTooLong | kOverlong2 | kTwoConts;
    const __m128i byte2High = _mm_shuffle_epi8(
        _mm_setr_epi8(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                      static_cast<char>(kCont | kOverlong3 | kTooLarge1000 | kOverlong4),
                      static_cast<char>(kCont | kOverlong3 | kTooLarge), static_cast<char>(kCont | kSurrogate | kTooLarge),
                      static_cast<char>(kCont | kSurrogate | kTooLarge), kTooShort, kTooShort, kTooShort, kTooShort),
        nibbleHigh(input));
    const __m128i special = _mm_and_si128(_mm_and_si128(byte1High, byte1Low), byte2High);
    // Third and fourth bytes of a sequence must be continuations, and only they may be.
    const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
    const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i must23 = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    return _mm_xor_si128(must23, special);
}

struct Validator {
    __m128i error, previous, previousIncomplete, incompleteMax;
};

__attribute__((target("ssse3,sse4.1"), always_inline)) inline void validateBlock(Validator& v, __m128i input) {
    if (_mm_movemask_epi8(input) == 0) {
        v.error = _mm_or_si128(v.error, v.previousIncomplete);  // a sequence cut off by ASCII
    } else {
        v.error = _mm_or_si128(v.error, blockError(input, v.previous));
        v.previousIncomplete = _mm_subs_epu8(input, v.incompleteMax);
    }
    v.previous = input;
}

__attribute__((target("ssse3,sse4.1"))) bool isWellFormedUtf8Ssse3(const char* data, qsizetype size) {
    Validator v{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                              static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1))};
    qsizetype i = 0;
    for (; i + 16 <= size; i += 16) {
        validateBlock(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
        if ((i & 0xFFFF) == 0 && !_mm_testz_si128(v.error, v.error)) return false;
    }
    alignas(16) char tail[16] = {};
    if (size > i) std::memcpy(tail, data + i, static_cast<size_t>(size - i));
    validateBlock(v, _mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
    v.error = _mm_or_si128(v.error, v.previousIncomplete);
    return _mm_testz_si128(v.error, v.error);
}
}  // namespace simd
#endif

}  // namespace

bool isValidUtf8(const char* data, qsizetype size) {
#if defined(__x86_64__)
    static const bool hasSsse3 = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    if (hasSsse3) return simd::isWellFormedUtf8Ssse3(data, size);
#endif
    return isWellFormedUtf8Scalar(data, size);
}

bool isValidUtf8(const QByteArray& bytes) { return isValidUtf8(bytes.constData(), bytes.size()); }

bool isValidUtf8Portable(const char* data, qsizetype size) { return isWellFormedUtf8Scalar(data, size); }

QString decodeWindows1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b)));
    }
    return out;
}

namespace {
const QByteArray kSeparatorUtf8("\xC2\xA6\xC2\xB2\xC2\xA6");

// Each line (up to and including its LF) that is not UTF-8 goes through
// `convert` when `convertible` says so, else stays as it is; UTF-8 lines stay.
template <class Convertible>
QByteArray convertNonUtf8Lines(QByteArrayView bytes, Convertible convertible) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArrayView line = bytes.sliced(pos, end - pos);
        if (isValidUtf8(line.data(), line.size()) || !convertible(line)) out += line;
        else out += decodeWindows1252(line.toByteArray()).toUtf8();
        pos = end;
    }
    return out;
}
}  // namespace

bool isMixedEncoding(const QByteArray& bytes) { return !isValidUtf8(bytes) && bytes.contains(kSeparatorUtf8); }

QByteArray decodeMixedLines(const QByteArray& bytes) {
    return convertNonUtf8Lines(bytes, [](QByteArrayView) { return true; });
}

bool isUnreadableLine(QByteArrayView line) {
    if (!line.isEmpty() && line.back() == '\r') line.chop(1);
    if (isValidUtf8(line.data(), line.size())) return false;
    if (line.contains(kSeparatorUtf8)) return true;
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t' && b != '\r') || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 ||
            b == 0x9D)
            return true;
    }
    return false;
}

QByteArray utf8KeepingUnreadableLines(QByteArrayView bytes) {
    return convertNonUtf8Lines(withoutByteOrderMark(bytes), [](QByteArrayView line) {
        return !isUnreadableLine(line.endsWith('\n') ? line.first(line.size() - 1) : line);
    });
}

QByteArrayView withoutByteOrderMark(QByteArrayView bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

DecodedText decodeText(const QByteArray& raw) {
    // A byte-order mark from another editor is not part of the first line, in
    // either encoding: it goes before the bytes are decoded.
    const QByteArrayView view = withoutByteOrderMark(raw);
    const QByteArray bytes = view.size() == raw.size() ? raw : view.toByteArray();
    if (isValidUtf8(bytes)) return {QString::fromUtf8(bytes), false, false};
    if (isMixedEncoding(bytes)) return {QString::fromUtf8(decodeMixedLines(bytes)), true, true};
    return {decodeWindows1252(bytes), true, false};
}

}  // namespace velmora
