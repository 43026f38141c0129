/*
 * The yardstick of the benchmark: a plain converter of the generated input into the same
 * fixed-width file, written without the 512-byte rule. It reads and writes through buffers of
 * 1 MiB and scans one byte at a time.
 *
 * It knows only what gen_delimited.py writes: records of eight fields with CR LF line ends,
 * fields separated by commas, quoted fields without a quote inside (commas and line ends kept),
 * blanks and tabs before a field skipped. Each field becomes one line of its slot's width, cut on
 * the right or padded with blanks, and CR LF. bench/run.sh compares its output with the
 * program's byte for byte.
 *
 * Usage: plain_converter INPUT OUTPUT
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { BufferSize = 1 << 20, Slots = 8 };
static const int Widths[Slots] = {25, 15, 8, 20, 15, 2, 20, 50};

static unsigned char in[BufferSize];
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
    /* The line of the field in progress, at its place in the output buffer. */
    unsigned char line[64];
    int length = 0;
    int width = Widths[0];
    for (;;) {
        ssize_t count = read(inFd, in, BufferSize);
        if (count < 0) {
            perror("read");
            return 1;
        }
        if (count == 0)
            break;
        for (ssize_t i = 0; i < count; ++i) {
            unsigned char c = in[i];
            int ends = 0;
            switch (state) {
            case Start:
                if (c == ' ' || c == '\t' || c == '\n')
                    break;
                if (c == '"') {
                    state = Quoted;
                    break;
                }
                if (c == ',' || c == '\r') {
                    ends = 1;
                    break;
                }
                state = Unquoted;
                if (length < width)
                    line[length++] = c;
                break;
            case Unquoted:
                if (c == ',' || c == '\r')
                    ends = 1;
                else if (length < width)
                    line[length++] = c;
                break;
            case Quoted:
                if (c == '"')
                    state = AfterQuote;
                else if (length < width)
                    line[length++] = c;
                break;
            case AfterQuote:
                if (c == ',' || c == '\r')
                    ends = 1;
                break;
            }
            if (!ends)
                continue;
            if (outUsed + (size_t)width + 2 > BufferSize)
                flushOut();
            memcpy(out + outUsed, line, (size_t)length);
            memset(out + outUsed + length, ' ', (size_t)(width - length));
            outUsed += (size_t)width;
            out[outUsed++] = '\r';
            out[outUsed++] = '\n';
            slot = slot + 1 == Slots ? 0 : slot + 1;
            width = Widths[slot];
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
