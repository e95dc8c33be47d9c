#include "foundation/LZSSClass.h"

#include <cstring>

LZSSClass::LZSSClass()
{
    std::memset(text_buf, ' ', sizeof text_buf);
}

LZSSClass::~LZSSClass() = default;

int LZSSClass::Decode(uint8_t* destination, int destination_size, const uint8_t* packed, int packed_length)
{
    // The whole window, not only the part before the write position: a damaged block may read the tail
    // before writing it, and must decode the same whatever the previous block left there.
    std::memset(text_buf, ' ', sizeof text_buf);
    int r = WINDOW_START;
    int in = 0;
    int out = 0;
    while (in < packed_length) {
        unsigned flags = packed[in++];
        for (int bit = 0; bit < 8 && in < packed_length; ++bit, flags >>= 1) {
            if (flags & 1) {
                if (out >= destination_size) return -1;
                destination[out++] = text_buf[r] = packed[in++];
                r = (r + 1) & (WINDOW_SIZE - 1);
                continue;
            }
            if (packed_length - in < 2) return out;
            int i = packed[in];
            int j = packed[in + 1];
            in += 2;
            int position = i | ((j & 0xF0) << 4);
            int length = (j & 0x0F) + THRESHOLD + 1;
            if (length > destination_size - out) return -1;
            for (int k = 0; k < length; ++k) {
                uint8_t c = text_buf[(position + k) & (WINDOW_SIZE - 1)];
                destination[out++] = text_buf[r] = c;
                r = (r + 1) & (WINDOW_SIZE - 1);
            }
        }
    }
    return out;
}
