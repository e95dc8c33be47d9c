/*
 * Compresses a string greedily against a 4096-byte ring window that starts as spaces with the
 * write position at 4078. The output is groups of a flag byte and up to eight items, each a
 * literal or a two-byte match. Consumed bytes go back into the window, keeping it equal to the
 * decoder's.
 */
#include "tools/fsbuild/LzssEncoder.h"

#include <algorithm>
#include <vector>

namespace bh_tools {

namespace {

constexpr int N = 4096;
constexpr int F = 18;
constexpr int MIN_MATCH = 3;

// Length of the match at window position p for input starting at i, as the decoder would copy it.
int MatchLength(const std::vector<uint8_t>& window, int r, int p, const std::string& input, size_t i)
{
    int limit = int(std::min<size_t>(F, input.size() - i));
    int k = 0;
    for (; k < limit; ++k) {
        int pos = (p + k) & (N - 1);
        // With 'a' just written before r, a match at r - 1 reads the window once, then the input
        // bytes it has itself produced.
        int written = (pos - r) & (N - 1);  // steps since this match started writing at r
        uint8_t byte = written < k ? uint8_t(input[i + size_t(written)]) : window[size_t(pos)];
        if (byte != uint8_t(input[i + size_t(k)])) break;
    }
    return k;
}

}  // namespace

std::string LzssEncode(const std::string& input)
{
    std::vector<uint8_t> window(N, ' ');
    int r = N - F;
    std::string out;
    size_t i = 0;
    while (i < input.size()) {
        size_t flag_at = out.size();
        out.push_back(0);
        for (int bit = 0; bit < 8 && i < input.size(); ++bit) {
            int best = 0, best_pos = 0;
            for (int p = 0; p < N && best < F; ++p) {
                int length = MatchLength(window, r, p, input, i);
                if (length > best) best = length, best_pos = p;
            }
            int taken = best >= MIN_MATCH ? best : 1;
            if (taken == 1) {
                // A set bit marks a literal, a clear one a match.
                out[flag_at] = char(uint8_t(out[flag_at]) | (1 << bit));
                out.push_back(input[i]);
            } else {
                out.push_back(char(best_pos & 0xFF));
                // Position 0xABC with length 5 becomes the bytes BC A2.
                out.push_back(char(((best_pos >> 4) & 0xF0) | (taken - MIN_MATCH)));
            }
            for (int k = 0; k < taken; ++k) {
                window[size_t(r)] = uint8_t(input[i + size_t(k)]);
                r = (r + 1) & (N - 1);
            }
            i += size_t(taken);
        }
    }
    return out;
}

}  // namespace bh_tools
