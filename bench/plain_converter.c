/*
 * The yardstick of the benchmark: a plain converter of the generated input into the same
 * fixed-width file, written without the 512-byte rule, as a careful C programmer would write it
 * in an afternoon. It reads and writes through buffers of 1 MiB and finds the end of a value
 * sixteen bytes at a time with SSE2 (a byte loop on machines without it), then copies the value
 * with memcpy.
 *
 * It knows only what gen_delimited.py writes: records of eight fields with CR LF line ends,
 * fields separated by commas, quoted fields without a quote inside (commas and line ends kept),
 * blanks and tabs before a field skipped. Each field becomes one line of its slot's width, cut on
 * the right or padded with blanks, and CR LF. Trailing blanks of an unquoted value are kept: the
 * padding is blanks, so they change no byte of the output. bench/run.sh compares its output with
 * the program's byte for byte.
 *
 * Usage: plain_converter INPUT OUTPUT
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

enum { BufferSize = 1 << 20, Slots = 8, MaxWidth = 64 };
static const int Widths[Slots] = {25, 15, 8, 20, 15, 2, 20, 50};

/* Sixteen bytes of slack after the data, so that a vector load at its end stays inside. */
static unsigned char in[BufferSize + 16];
static unsigned char out[BufferSize];
static size_t outUsed;
static int outFd;

static void flushOut(void)
{
    size_t done = 0;
    while (done < outUsed) {
        ssize_t n = write(outFd, out + done, outUsed - done);
        if (n <= 0) {
            perror("write");
            exit(1);
        }
        done += (size_t)n;
    }
    outUsed = 0;
}

/* The offset of the first byte in [from, end) that is a or b, or end. */
static size_t findEither(const unsigned char* data, size_t from, size_t end, unsigned char a,
                         unsigned char b)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8((char)a);
    const __m128i vb = _mm_set1_epi8((char)b);
    while (from < end) {
        __m128i v = _mm_loadu_si128((const __m128i*)(data + from));
        unsigned mask = (unsigned)_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        if (mask != 0) {
            size_t at = from + (size_t)__builtin_ctz(mask);
            return at < end ? at : end;
        }
        from += 16;
    }
    return end;
#else
    while (from < end && data[from] != a && data[from] != b)
        ++from;
    return from;
#endif
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    int inFd = open(argv[1], O_RDONLY);
    outFd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (inFd < 0 || outFd < 0) {
        perror("open");
        return 1;
    }
    enum { Start, Unquoted, Quoted, AfterQuote } state = Start;
    int slot = 0;
    /* The value of the field in progress, as much of it as its slot holds. */
    unsigned char line[MaxWidth];
    size_t length = 0;
    size_t width = (size_t)Widths[0];
    for (;;) {
        ssize_t count = read(inFd, in, BufferSize);
        if (count < 0) {
            perror("read");
            return 1;
        }
        if (count == 0)
            break;
        size_t end = (size_t)count;
        size_t i = 0;
        while (i < end) {
            if (state == Start) {
                unsigned char c = in[i];
                if (c == ' ' || c == '\t' || c == '\n') {
                    ++i;
                    continue;
                }
                if (c == '"') {
                    state = Quoted;
                    ++i;
                    continue;
                }
                state = Unquoted;
            }
            size_t stop;
            if (state == Quoted) {
                stop = findEither(in, i, end, '"', '"');
            } else {
                stop = findEither(in, i, end, ',', '\r');
            }
            if (state != AfterQuote && length < width) {
                size_t take = stop - i;
                if (take > width - length)
                    take = width - length;
                memcpy(line + length, in + i, take);
                length += take;
            }
            if (stop == end) {
                i = end;
                break;
            }
            i = stop + 1;
            if (state == Quoted) {
                state = AfterQuote;
                continue;
            }
            /* A comma or CR ends the field: its line goes out. */
            if (outUsed + width + 2 > BufferSize)
                flushOut();
            memcpy(out + outUsed, line, length);
            memset(out + outUsed + length, ' ', width - length);
            outUsed += width;
            out[outUsed++] = '\r';
            out[outUsed++] = '\n';
            slot = slot + 1 == Slots ? 0 : slot + 1;
            width = (size_t)Widths[slot];
            length = 0;
            state = Start;
        }
    }
    flushOut();
    if (close(outFd) != 0) {
        perror("close");
        return 1;
    }
    close(inFd);
    return 0;
}
