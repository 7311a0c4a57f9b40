// The mixer renders in blocks of a few milliseconds: slides advance per block
// and each channel's gain ramps linearly across the block from where the last
// block left it, so volume steps and fades do not click.  A channel's level
// (its fade in or out after a start, stop or pause) scales that gain the same
// way; a stopped or paused channel is mixed until its level reaches silence.
#include "kernel/audio/impl/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velmo::kernel_impl::audio {

namespace {

// Slides, level changes and gain ramps advance once per block of this many output frames. At 44100
// Hz that is about 1.45 ms.
constexpr std::size_t block_frames = 64;
// A stream's buffer holds this many frames plus one. The extra frame lets interpolation reach the
// frame after the last one it plays.
constexpr std::size_t stream_chunk_frames = 1024;
// A handle keeps the slot index plus one in its low 16 bits, so the slot count is bounded to keep
// that value within 16 bits.
constexpr std::size_t max_slots = 0xFFFE;
constexpr std::size_t no_slot = std::numeric_limits<std::size_t>::max();
// Playback positions are fixed point: the upper 32 bits are the source frame index and the lower
// 32 bits are the fraction between it and the next frame.
constexpr double fixed_one = 4294967296.0; // 1 << 32
constexpr float fixed_fraction = 1.0f / 4294967296.0f;
constexpr float int16_scale = 1.0f / 32768.0f;
// Channels may amplify (a sound's default volume has no upper limit), but a
// bounded gain keeps every product finite.
constexpr float max_volume = 100.0f;
// The fades that replace hard starts and stops: 5 ms.
constexpr int ramps_per_second = 200;

// Wraps from 65535 to 1, so a generation never returns to 0.
std::uint16_t NextGeneration(std::uint16_t generation)
{
    ++generation;
    return generation == 0 ? 1 : generation;
}

int GroupIndex(Group group) { return static_cast<int>(group); }
int AttributeIndex(Attribute attribute) { return static_cast<int>(attribute); }

// Brings a value into its attribute's range; false for a value that is no number.
bool Normalise(Attribute attribute, float& value, int output_rate)
{
    // Infinities pass this check and are clamped below like any other value.
    if (std::isnan(value))
        return false;
    switch (attribute) {
    case Attribute::volume:
        value = std::clamp(value, 0.0f, max_volume);
        break;
    case Attribute::pan:
        value = std::clamp(value, -1.0f, 1.0f);
        break;
    case Attribute::frequency:
        // Zero or negative is stored as 0, which the mixing code reads as the source's own rate.
        // Otherwise the value is held between 1 Hz and 16 times the output rate, 705600 Hz at
        // 44100.
        value = value <= 0.0f ? 0.0f : std::clamp(value, 1.0f, float(output_rate) * 16.0f);
        break;
    }
    return true;
}

} // namespace

// ramp_frames_ is 5 ms of output: 44100 / 200 = 220 frames, and at least 1. output_level_ starts
// at full, so the output is audible from the first render.
CMixer::CMixer(int output_rate)
    : output_rate_(output_rate > 0 ? output_rate : 44100),
      ramp_frames_(std::uint32_t(std::max(1, output_rate_ / ramps_per_second))),
      output_level_(ramp_frames_)
{
}

CMixer::~CMixer() = default;

// Generation 3 in slot 4 gives (3 << 16) | 5 = 196613. Once a slot's generation moves on, older
// handles to it stop resolving in Find.
unsigned CMixer::HandleOf(std::size_t index, const Voice& voice)
{
    return (unsigned(voice.generation) << 16) | unsigned(index + 1);
}

CMixer::Voice* CMixer::Find(unsigned channel)
{
    // The low half selects the slot and 0 there names none. The high half must match the slot's
    // current generation, or the handle is stale.
    const std::size_t index = std::size_t(channel & 0xFFFF);
    if (index == 0 || index > voices_.size())
        return nullptr;
    Voice& voice = voices_[index - 1];
    if (!voice.in_use || voice.generation != (channel >> 16))
        return nullptr;
    return &voice;
}

const CMixer::Voice* CMixer::Find(unsigned channel) const
{
    return const_cast<CMixer*>(this)->Find(channel);
}

// Searches round-robin from next_slot_ for a free slot, or for one whose non-permanent, unheld
// voice no longer sounds. Taking over an occupied slot bumps its generation, which kills old
// handles. If nothing fits, the table grows until max_slots, then no_slot is returned. Callers
// hold mutex_.
std::size_t CMixer::AllocateSlot()
{
    const std::size_t count = voices_.size();
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t index = (next_slot_ + step) % count;
        Voice& voice = voices_[index];
        const bool reusable = !voice.in_use || (!voice.permanent && voice.holders == 0 && !Sounding(voice));
        if (!reusable)
            continue;
        if (voice.in_use)
            voice.generation = NextGeneration(voice.generation);
        next_slot_ = (index + 1) % count;
        ResetSlot(voice);
        return index;
    }
    if (count >= max_slots)
        return no_slot;
    voices_.emplace_back();
    next_slot_ = 0;
    ResetSlot(voices_.back());
    return count;
}

// Clears every field except the generation and the buffer's allocation, which a stream slot
// reuses, then marks the slot in use.
void CMixer::ResetSlot(Voice& voice)
{
    const std::uint16_t generation = voice.generation;
    std::vector<float> buffer = std::move(voice.buffer);
    voice = Voice();
    voice.generation = generation;
    voice.buffer = std::move(buffer);
    voice.in_use = true;
}

// ---- samples -------------------------------------------------------------

unsigned CMixer::AddSample(std::shared_ptr<const Pcm> pcm, int max_channels)
{
    // Rejects null PCM, channel counts outside 1..max_source_channels and non-positive rates. 0 is
    // the failure value, so when the counter wraps, id 0 is skipped.
    if (!pcm || pcm->channels < 1 || pcm->channels > max_source_channels || pcm->rate <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    unsigned id = next_sample_++;
    if (id == 0)
        id = next_sample_++;
    samples_[id] = Sample{std::move(pcm), std::max(1, max_channels)};
    return id;
}

void CMixer::RemoveSample(unsigned sample)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An unknown id changes nothing. Otherwise every non-permanent voice playing this sample is
    // freed at once, without a fade. Its handle dies and its reference to the PCM is dropped.
    if (samples_.erase(sample) == 0)
        return;
    for (Voice& voice : voices_) {
        if (voice.in_use && !voice.permanent && voice.sample == sample) {
            voice.in_use = false;
            voice.generation = NextGeneration(voice.generation);
            voice.pcm.reset();
        }
    }
}

void CMixer::SetSampleMaxChannels(unsigned sample, int max_channels)
{
    // Limits below 1 are ignored, so a sample can always start at least one channel.
    if (max_channels < 1)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = samples_.find(sample);
    if (found != samples_.end())
        found->second.max_channels = max_channels;
}

int CMixer::GetSampleMaxChannels(unsigned sample) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = samples_.find(sample);
    return found != samples_.end() ? found->second.max_channels : 0;
}

unsigned CMixer::PlaySample(unsigned sample, const SamplePlay& play)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = samples_.find(sample);
    if (found == samples_.end())
        return 0;

    // Counts this sample's voices that are not stopped and picks the earliest started of them by
    // start_order. Voices still fading after a stop are not counted.
    int busy = 0;
    std::size_t oldest = no_slot;
    for (std::size_t index = 0; index < voices_.size(); ++index) {
        const Voice& voice = voices_[index];
        if (!voice.in_use || voice.permanent || voice.sample != sample || voice.state == ChannelState::stopped)
            continue;
        ++busy;
        if (oldest == no_slot || voice.start_order < voices_[oldest].start_order)
            oldest = index;
    }

    std::size_t index = no_slot;
    // Below the limit a new slot is taken. At the limit without override, or with nothing to take
    // over, index stays no_slot and 0 is returned.
    if (busy < found->second.max_channels) {
        index = AllocateSlot();
    } else if (play.override && oldest != no_slot) {
        // The taken-over channel's old handle goes dead, so whoever held it
        // cannot steer the new playback, and its sound fades out in its own
        // slot while the new one starts in another.
        Voice& taken = voices_[oldest];
        taken.generation = NextGeneration(taken.generation);
        taken.holders = 0;
        Halt(taken, ChannelState::stopped);
        index = AllocateSlot();
        if (index == no_slot) {
            index = oldest; // every handle taken: the old sound is cut
            ResetSlot(voices_[index]);
        }
    }
    if (index == no_slot)
        return 0;

    Voice& voice = voices_[index];
    const Pcm& pcm = *found->second.pcm;
    voice.sample = sample;
    voice.pcm = found->second.pcm;
    voice.group = Group::sample;
    voice.channels = pcm.channels;
    voice.rate = float(pcm.rate);
    voice.loop = play.loop;
    float volume = play.volume;
    float pan = play.pan;
    float frequency = play.frequency;
    // A NaN in the request falls back to volume 1, centre pan or the source's own rate.
    voice.attributes[AttributeIndex(Attribute::volume)] = Normalise(Attribute::volume, volume, output_rate_) ? volume : 1.0f;
    voice.attributes[AttributeIndex(Attribute::pan)] = Normalise(Attribute::pan, pan, output_rate_) ? pan : 0.0f;
    voice.attributes[AttributeIndex(Attribute::frequency)] =
        Normalise(Attribute::frequency, frequency, output_rate_) ? frequency : 0.0f;
    voice.state = ChannelState::playing;
    // The voice starts at full level. gains_set was cleared by ResetSlot, so the first block
    // starts at the target gains with no fade-in.
    voice.level = ramp_frames_;
    // Newer playbacks get larger numbers. The smallest number marks the first voice to be taken
    // over.
    voice.start_order = ++play_counter_;
    return HandleOf(index, voice);
}

// ---- streams -------------------------------------------------------------

unsigned CMixer::AddStream(std::unique_ptr<IStreamDecoder> decoder, Group group)
{
    // Holding mutex_ is not needed for this check, because the decoder is not yet shared.
    if (!decoder || decoder->Channels() < 1 || decoder->Channels() > max_source_channels || decoder->Rate() <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t index = AllocateSlot();
    if (index == no_slot)
        return 0;
    Voice& voice = voices_[index];
    // A permanent voice is never reused by AllocateSlot or freed by RemoveSample. Only
    // RemoveStream releases it.
    voice.permanent = true;
    voice.group = group;
    voice.channels = decoder->Channels();
    voice.rate = float(decoder->Rate());
    // Holds stream_chunk_frames + 1 frames of interleaved floats, which FillStream refills in
    // place.
    voice.buffer.assign((stream_chunk_frames + 1) * std::size_t(voice.channels), 0.0f);
    // The decoder starts without looping. SetLoop later sets both the voice's flag and the
    // decoder's.
    decoder->SetLooping(false);
    voice.decoder = std::move(decoder);
    return HandleOf(index, voice);
}

std::unique_ptr<IStreamDecoder> CMixer::RemoveStream(unsigned channel)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* voice = Find(channel);
    if (voice == nullptr || !voice->permanent)
        return nullptr;
    // The decoder goes back to the caller. The slot is freed at once, without a fade, and the
    // handle becomes stale.
    std::unique_ptr<IStreamDecoder> decoder = std::move(voice->decoder);
    voice->in_use = false;
    voice->permanent = false;
    voice->state = ChannelState::stopped;
    voice->generation = NextGeneration(voice->generation);
    return decoder;
}

void CMixer::RewindStream(Voice& voice)
{
    voice.decoder->Seek(0.0);
    voice.buffered = 0;
    voice.position = 0;
    voice.source_done = false;
}

// Clearing gains_set and setting full level makes the next block start at the target gains, with
// no ramp from the old ones.
void CMixer::Restart(Voice& voice)
{
    if (voice.decoder)
        RewindStream(voice);
    else
        voice.position = 0;
    voice.at_end = false;
    voice.gains_set = false;
    voice.level = ramp_frames_; // a start from the beginning plays as recorded
}

// A stop also cancels slides and a pending fade-out. A pause keeps them, and they run on in
// AdvanceSilent. If sound was heard, level stays where it is and RenderVoice fades it to 0 over
// that many frames.
void CMixer::Halt(Voice& voice, ChannelState state)
{
    voice.state = state;
    if (state == ChannelState::stopped) {
        for (Slide& slide : voice.slides)
            slide.active = false;
        voice.stop_after_fade = false;
    }
    // Nothing to fade when nothing was heard since the channel started, or
    // when the output is silent anyway.
    if (!voice.gains_set || OutputSilent()) {
        voice.level = 0;
        voice.gains_set = false;
    }
}

bool CMixer::AtStart(const Voice& voice) const
{
    return voice.decoder ? StreamPosition(voice) <= 0.0 : voice.position == 0;
}

// ---- channels ------------------------------------------------------------

bool CMixer::Play(unsigned channel, bool restart)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* voice = Find(channel);
    if (voice == nullptr)
        return false;
    // Restart at the end, or on request. A channel already playing is left alone. A halted channel
    // resumed with level 0 fades back in, because playing voices gain one block of level per
    // block. At 220 ramp frames that takes four blocks: 64, 128, 192 and 220.
    if (restart || voice->at_end)
        Restart(*voice);
    else if (voice->state == ChannelState::playing)
        return true;
    else if (voice->level == 0 && AtStart(*voice))
        voice->level = ramp_frames_;
    // Resuming from a pause keeps the channel's age. A fresh start makes it the newest for
    // takeover.
    if (voice->state == ChannelState::stopped || restart)
        voice->start_order = ++play_counter_;
    voice->state = ChannelState::playing;
    return true;
}

bool CMixer::Pause(unsigned channel)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* voice = Find(channel);
    if (voice == nullptr || voice->state == ChannelState::stopped)
        return false;
    Halt(*voice, ChannelState::paused);
    return true;
}

bool CMixer::Stop(unsigned channel)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* voice = Find(channel);
    if (voice == nullptr)
        return false;
    Halt(*voice, ChannelState::stopped);
    return true;
}

bool CMixer::HoldChannel(unsigned channel)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* voice = Find(channel);
    if (voice == nullptr)
        return false;
    ++voice->holders;
    return true;
}

bool CMixer::ReleaseChannel(unsigned channel)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* voice = Find(channel);
    if (voice == nullptr)
        return false;
    // The holder count never goes below 0, and releasing always stops the channel as well.
    voice->holders = std::max(0, voice->holders - 1);
    Halt(*voice, ChannelState::stopped);
    return true;
}

ChannelState CMixer::GetState(unsigned channel) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* voice = Find(channel);
    // A stale or unknown handle reads as stopped.
    return voice != nullptr ? voice->state : ChannelState::stopped;
}

bool CMixer::SetLoop(unsigned channel, bool loop)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* voice = Find(channel);
    if (voice == nullptr)
        return false;
    voice->loop = loop;
    if (voice->decoder)
        voice->decoder->SetLooping(loop);
    return true;
}

bool CMixer::SetAttribute(unsigned channel, Attribute attribute, float value)
{
    if (!Normalise(attribute, value, output_rate_))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* voice = Find(channel);
    if (voice == nullptr)
        return false;
    const int a = AttributeIndex(attribute);
    voice->attributes[a] = value;
    voice->slides[a].active = false;
    // Setting the volume directly cancels a pending fade-out stop.
    if (attribute == Attribute::volume)
        voice->stop_after_fade = false;
    return true;
}

bool CMixer::GetAttribute(unsigned channel, Attribute attribute, float* value) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* voice = Find(channel);
    if (voice == nullptr || value == nullptr)
        return false;
    const float stored = voice->attributes[AttributeIndex(attribute)];
    *value = (attribute == Attribute::frequency && stored <= 0.0f) ? voice->rate : stored;
    return true;
}

bool CMixer::SlideAttribute(unsigned channel, Attribute attribute, float target, int milliseconds)
{
    // A negative volume target asks for a fade to 0, after which the channel stops.
    const bool fade_out = attribute == Attribute::volume && target < 0.0f;
    if (fade_out)
        target = 0.0f;
    if (!Normalise(attribute, target, output_rate_))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* voice = Find(channel);
    if (voice == nullptr)
        return false;
    const int a = AttributeIndex(attribute);
    if (attribute == Attribute::frequency) {
        // Slides run between real rates: "own rate" becomes the number.
        if (voice->attributes[a] <= 0.0f)
            voice->attributes[a] = voice->rate;
        if (target <= 0.0f)
            target = voice->rate;
    }
    if (attribute == Attribute::volume)
        voice->stop_after_fade = fade_out;

    Slide& slide = voice->slides[a];
    // A zero or negative duration applies the target at once. An instant fade-out then halts the
    // channel.
    if (milliseconds <= 0) {
        slide.active = false;
        voice->attributes[a] = target;
        if (fade_out)
            Halt(*voice, ChannelState::stopped);
        return true;
    }
    slide.active = true;
    slide.from = voice->attributes[a];
    slide.to = target;
    // Duration in output frames: 500 ms at 44100 Hz is 22050 frames, and never less than 1.
    slide.total = std::max<std::uint64_t>(1, std::uint64_t(milliseconds) * std::uint64_t(output_rate_) / 1000);
    slide.elapsed = 0;
    return true;
}

bool CMixer::IsSliding(unsigned channel, Attribute attribute) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* voice = Find(channel);
    return voice != nullptr && voice->slides[AttributeIndex(attribute)].active;
}

float CMixer::GetDefaultRate(unsigned channel) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* voice = Find(channel);
    return voice != nullptr ? voice->rate : 0.0f;
}

// The decoder's Tell is where decoding has reached. This subtracts the buffered frames not yet
// played. With Tell at 2.0 s, 1025 frames buffered, position at 25.5 and a rate of 44100, ahead is
// 999.5, and the result is 2.0 − 0.02266 ≈ 1.9773 s.
double CMixer::StreamPosition(const Voice& voice) const
{
    const double ahead = double(voice.buffered) - double(voice.position) / fixed_one;
    return std::max(0.0, voice.decoder->Tell() - std::max(0.0, ahead) / double(voice.rate));
}

double CMixer::GetPosition(unsigned channel) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* voice = Find(channel);
    if (voice == nullptr)
        return -1.0;
    if (voice->decoder)
        return StreamPosition(*voice);
    // Converts the fixed-point frame position to seconds at the source's own rate, ignoring any
    // frequency change.
    return double(voice->position) / fixed_one / double(voice->rate);
}

bool CMixer::SetPosition(unsigned channel, double seconds)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(seconds >= 0.0))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* voice = Find(channel);
    if (voice == nullptr)
        return false;
    if (voice->decoder) {
        const double length = voice->decoder->Length();
        // Allows 1e-6 s past the length for rounding. After a successful seek the buffer is
        // emptied, so the next render refills it from the new point.
        if (seconds > length + 1e-6 || !voice->decoder->Seek(seconds))
            return false;
        voice->buffered = 0;
        voice->position = 0;
        voice->source_done = false;
    } else {
        const double frames = seconds * double(voice->rate);
        if (!voice->pcm || frames > double(voice->pcm->Frames()))
            return false;
        // The sample may be placed exactly at its end frame, which the next render treats as its
        // end.
        voice->position = std::uint64_t(frames * fixed_one);
    }
    voice->at_end = false;
    return true;
}

// ---- globals -------------------------------------------------------------

void CMixer::SetGlobalVolume(Group group, int volume)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored on a scale of 0 to 10000, where 10000 is unity gain in TargetGains.
    global_[GroupIndex(group)] = std::clamp(volume, 0, 10000);
}

int CMixer::GetGlobalVolume(Group group) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return global_[GroupIndex(group)];
}

void CMixer::SetOutputPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(mutex_);
    output_paused_ = paused;
}

bool CMixer::IsOutputPaused() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return output_paused_;
}

void CMixer::StopAll()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& voice : voices_)
        if (voice.in_use)
            Halt(voice, ChannelState::stopped);
}

// ---- rendering -----------------------------------------------------------

// Advances every running slide by `frames` of output.
void CMixer::AdvanceSlides(Voice& voice, std::uint64_t frames)
{
    // Indexes the three attributes: volume, pan and frequency.
    for (int a = 0; a < 3; ++a) {
        Slide& slide = voice.slides[a];
        if (!slide.active)
            continue;
        slide.elapsed = std::min(slide.total, slide.elapsed + frames);
        if (slide.elapsed >= slide.total) {
            voice.attributes[a] = slide.to;
            slide.active = false;
        } else {
            const double t = double(slide.elapsed) / double(slide.total);
            // Linear in output frames: a slide from 1 to 0 over 22050 frames gives 0.5 after
            // 11025.
            voice.attributes[a] = float(double(slide.from) + (double(slide.to) - double(slide.from)) * t);
        }
    }
}

// Used for voices that are not mixed. If a fade-out's volume slide finished within these frames,
// the channel stops here instead of in RenderVoice.
void CMixer::AdvanceSilent(Voice& voice, std::uint64_t frames)
{
    // Slides run in output time whether or not the channel sounds.
    const bool fading_out = voice.stop_after_fade;
    AdvanceSlides(voice, frames);
    if (fading_out && !voice.slides[AttributeIndex(Attribute::volume)].active) {
        voice.state = ChannelState::stopped;
        voice.stop_after_fade = false;
        voice.gains_set = false;
    }
}

void CMixer::TargetGains(const Voice& voice, float* left, float* right) const
{
    // Example: volume 1, global volume 5000 and level 110 of 220 give 0.25. Pan attenuates only
    // the opposite side, so pan 0.5 gives left 0.125 and right 0.25.
    const float volume = voice.attributes[AttributeIndex(Attribute::volume)] * float(global_[GroupIndex(voice.group)]) / 10000.0f *
                         float(voice.level) / float(ramp_frames_);
    const float pan = voice.attributes[AttributeIndex(Attribute::pan)];
    *left = volume * (pan > 0.0f ? 1.0f - pan : 1.0f);
    *right = volume * (pan < 0.0f ? 1.0f + pan : 1.0f);
}

namespace {

// Mixes `frames` output frames from `data` starting at fixed-point `position`,
// with no bounds checks: the caller guarantees that frame (position >> 32) + 1
// of every step lies inside the data.  Gains ramp by `delta` per frame.
template <int Channels, class Value>
void MixRun(const Value* data, float scale, std::uint64_t& position, std::uint64_t step, float* out,
            std::size_t frames, float& gain_left, float& gain_right, float delta_left, float delta_right)
{
    // Each output frame interpolates linearly between frame index and index + 1. A mono source
    // feeds both sides; a stereo source keeps its sides apart.
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint64_t index = position >> 32;
        const float fraction = float(std::uint32_t(position)) * fixed_fraction;
        if constexpr (Channels == 1) {
            const float a = float(data[index]);
            const float value = (a + (float(data[index + 1]) - a) * fraction) * scale;
            out[2 * i] += value * gain_left;
            out[2 * i + 1] += value * gain_right;
        } else {
            const float al = float(data[2 * index]);
            const float ar = float(data[2 * index + 1]);
            out[2 * i] += (al + (float(data[2 * index + 2]) - al) * fraction) * scale * gain_left;
            out[2 * i + 1] += (ar + (float(data[2 * index + 3]) - ar) * fraction) * scale * gain_right;
        }
        gain_left += delta_left;
        gain_right += delta_right;
        position += step;
    }
}

// How many steps from `position` keep frame index + 1 below `count`.
std::size_t SafeSteps(std::uint64_t position, std::uint64_t step, std::uint64_t count, std::size_t limit)
{
    // Example: count 100, position at frame 97.5 and step 1.0. safe_end is 99 << 32, so (1.5 +
    // 1.0) << 32 minus 1, divided by step, gives 2 steps: 97.5 and 98.5. At 99.5 the next frame
    // would be 100.
    if (count < 2)
        return 0;
    const std::uint64_t safe_end = (count - 1) << 32; // index + 1 < count  <=>  position < safe_end
    if (position >= safe_end)
        return 0;
    // A zero step never moves, so every step up to the limit stays in range.
    if (step == 0)
        return limit;
    return std::size_t(std::min<std::uint64_t>(limit, (safe_end - position + step - 1) / step));
}

} // namespace

template <int Channels>
std::size_t CMixer::MixSample(Voice& voice, float* out, std::size_t frames, const float* gains)
{
    const Pcm& pcm = *voice.pcm;
    const std::uint64_t count = pcm.Frames();
    if (count == 0)
        return 0;
    const std::int16_t* data = pcm.values.data();
    const float frequency = voice.attributes[AttributeIndex(Attribute::frequency)];
    const double rate = frequency > 0.0f ? frequency : voice.rate;
    // A 22050 Hz source on a 44100 Hz output gives a step of 0.5 << 32, half a source frame per
    // output frame.
    const std::uint64_t step = std::uint64_t(rate / double(output_rate_) * fixed_one);
    const std::uint64_t end = count << 32;
    const bool loop = voice.loop;

    float gain_left = gains[0];
    float gain_right = gains[1];
    // Gains move from the block's start values to its end values in equal steps per output frame.
    const float delta_left = (gains[2] - gains[0]) / float(frames);
    const float delta_right = (gains[3] - gains[1]) / float(frames);
    std::uint64_t position = voice.position;

    std::size_t i = 0;
    while (i < frames) {
        // Long stretches inside the data run without checks ...
        const std::size_t run = SafeSteps(position, step, count, frames - i);
        if (run > 0) {
            MixRun<Channels>(data, int16_scale, position, step, out + 2 * i, run, gain_left, gain_right, delta_left, delta_right);
            i += run;
            continue;
        }
        // ... the frames at the end, and the wrap of a loop, one at a time.
        if (position >= end) {
            if (!loop) {
                voice.position = position;
                return i;
            }
            position %= end;
            continue;
        }
        const std::uint64_t index = position >> 32;
        // Past the last frame, interpolation leans towards frame 0 when looping, and otherwise
        // holds the last value.
        const std::uint64_t next = index + 1 < count ? index + 1 : (loop ? 0 : index);
        const float fraction = float(std::uint32_t(position)) * fixed_fraction;
        for (int c = 0; c < 2; ++c) {
            const int source = Channels == 1 ? 0 : c;
            const float a = data[index * Channels + std::uint64_t(source)];
            const float b = data[next * Channels + std::uint64_t(source)];
            out[2 * i + std::size_t(c)] += (a + (b - a) * fraction) * int16_scale * (c == 0 ? gain_left : gain_right);
        }
        gain_left += delta_left;
        gain_right += delta_right;
        position += step;
        ++i;
    }
    voice.position = position;
    return frames;
}

// Drops the frames before the current index by shifting the buffer down and moving position with
// it. Returns true once index and index + 1 are both buffered. When the source is done, it returns
// true only while the last frame itself remains. Otherwise it decodes into the free space,
// rewinding once on an empty read when looping, and tries again.
bool CMixer::FillStream(Voice& voice)
{
    const std::size_t channels = std::size_t(voice.channels);
    const std::size_t capacity = voice.buffer.size() / channels;
    for (;;) {
        std::uint64_t index = voice.position >> 32;
        const std::size_t consumed = std::size_t(std::min<std::uint64_t>(index, voice.buffered));
        if (consumed > 0) {
            std::memmove(voice.buffer.data(), voice.buffer.data() + consumed * channels,
                         (voice.buffered - consumed) * channels * sizeof(float));
            voice.buffered -= consumed;
            voice.position -= std::uint64_t(consumed) << 32;
            index -= consumed;
        }
        if (index + 1 < voice.buffered)
            return true;
        if (voice.source_done)
            return index < voice.buffered;
        float* space = voice.buffer.data() + voice.buffered * channels;
        const std::size_t room = capacity - voice.buffered;
        std::size_t got = voice.decoder->Read(space, room);
        // A looping stream that ran dry rewinds and reads again in the same pass, so the loop's
        // start is joined without a gap.
        if (got == 0 && voice.loop && voice.decoder->Seek(0.0))
            got = voice.decoder->Read(space, room);
        if (got == 0)
            voice.source_done = true;
        voice.buffered += got;
    }
}

template <int Channels>
std::size_t CMixer::MixStream(Voice& voice, float* out, std::size_t frames, const float* gains)
{
    const float frequency = voice.attributes[AttributeIndex(Attribute::frequency)];
    const double rate = frequency > 0.0f ? frequency : voice.rate;
    const std::uint64_t step = std::uint64_t(rate / double(output_rate_) * fixed_one);

    float gain_left = gains[0];
    float gain_right = gains[1];
    const float delta_left = (gains[2] - gains[0]) / float(frames);
    const float delta_right = (gains[3] - gains[1]) / float(frames);

    std::size_t i = 0;
    while (i < frames) {
        // Mixes checked runs straight from the buffer, refilling it whenever it runs out. Returns
        // fewer frames than asked only when FillStream has nothing left.
        std::size_t run = SafeSteps(voice.position, step, voice.buffered, frames - i);
        if (run == 0) {
            if (!FillStream(voice))
                return i;
            run = SafeSteps(voice.position, step, voice.buffered, frames - i);
            if (run == 0) {
                // The source's very last frame: nothing after it to lean towards.
                const std::uint64_t index = voice.position >> 32;
                // The buffer already holds floats in [-1, 1] scale, so unlike samples no int16
                // scale is applied.
                for (int c = 0; c < 2; ++c)
                    out[2 * i + std::size_t(c)] += voice.buffer[index * Channels + std::uint64_t(Channels == 1 ? 0 : c)] *
                                                   (c == 0 ? gain_left : gain_right);
                gain_left += delta_left;
                gain_right += delta_right;
                voice.position += step;
                ++i;
                continue;
            }
        }
        MixRun<Channels>(voice.buffer.data(), 1.0f, voice.position, step, out + 2 * i, run, gain_left, gain_right, delta_left,
                         delta_right);
        i += run;
    }
    return frames;
}

// Works block by block. Start gains are the ones the last block ended on, or the target when
// nothing has been heard. A playing voice raises level and ramps to the new target. A halted voice
// lowers level by the block: 220 falls to 156, a factor of about 0.709 on the start gains.
void CMixer::RenderVoice(Voice& voice, float* out, std::size_t frames)
{
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t block = std::min(block_frames, frames - done);
        float gains[4];
        if (voice.gains_set) {
            gains[0] = voice.gain_left;
            gains[1] = voice.gain_right;
        } else {
            TargetGains(voice, &gains[0], &gains[1]);
        }
        const bool fading_out = voice.stop_after_fade;
        AdvanceSlides(voice, block);
        const bool fade_ended = fading_out && !voice.slides[AttributeIndex(Attribute::volume)].active;
        if (voice.state == ChannelState::playing) {
            voice.level = std::min<std::uint32_t>(ramp_frames_, voice.level + std::uint32_t(block));
            TargetGains(voice, &gains[2], &gains[3]);
        } else {
            // The fade after a stop or pause falls from the gains last heard,
            // whatever became of the volume since (an instant fade-out sets
            // it to 0 at once).
            const std::uint32_t before = voice.level; // above 0 while it fades
            voice.level -= std::min<std::uint32_t>(before, std::uint32_t(block));
            const float fall = float(voice.level) / float(before);
            gains[2] = gains[0] * fall;
            gains[3] = gains[1] * fall;
        }

        std::size_t mixed;
        if (voice.decoder)
            mixed = voice.channels == 1 ? MixStream<1>(voice, out + 2 * done, block, gains)
                                        : MixStream<2>(voice, out + 2 * done, block, gains);
        else
            mixed = voice.channels == 1 ? MixSample<1>(voice, out + 2 * done, block, gains)
                                        : MixSample<2>(voice, out + 2 * done, block, gains);
        voice.gain_left = gains[2];
        voice.gain_right = gains[3];
        voice.gains_set = true;
        done += block;

        // A short mix means the source ended within this block.
        const bool source_ended = mixed < block;
        if (source_ended || fade_ended) {
            voice.level = 0;
            voice.gains_set = false;
            // A channel fading after a stop or pause keeps its state at the
            // end of its source: resumed, it ends there.
            if (voice.state != ChannelState::playing && !fade_ended)
                return;
            // at_end makes the next Play restart from the beginning instead of resuming at the
            // end.
            voice.at_end = source_ended;
            voice.state = ChannelState::stopped;
            voice.stop_after_fade = false;
            for (Slide& slide : voice.slides)
                slide.active = false;
            return;
        }
        // The rest of this render's frames only advance slides, so slides stay in output time.
        if (voice.state != ChannelState::playing && voice.level == 0) {
            // The fade after a stop or pause is over.
            voice.gains_set = false;
            AdvanceSilent(voice, frames - done);
            return;
        }
    }
}

// Fades the whole output one frame at a time over ramp_frames_ frames when pausing or resuming.
// Nothing is done while the output is fully on.
void CMixer::RampOutput(float* out, std::size_t frames)
{
    if (!output_paused_ && output_level_ == ramp_frames_)
        return;
    const float scale = 1.0f / float(ramp_frames_);
    for (std::size_t i = 0; i < frames; ++i) {
        if (output_paused_)
            output_level_ -= output_level_ > 0 ? 1 : 0;
        else
            output_level_ += output_level_ < ramp_frames_ ? 1 : 0;
        const float gain = float(output_level_) * scale;
        out[2 * i] *= gain;
        out[2 * i + 1] *= gain;
    }
}

void CMixer::Render(float* out, std::size_t frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Voices add into this zeroed buffer. Frames past `mixed` stay silent.
    std::fill(out, out + 2 * frames, 0.0f);
    if (OutputSilent() || frames == 0)
        return;
    // A pausing output mixes only as far as its fade reaches.
    const std::size_t mixed = output_paused_ ? std::min<std::size_t>(frames, output_level_) : frames;
    for (Voice& voice : voices_) {
        if (!voice.in_use)
            continue;
        if (Sounding(voice))
            RenderVoice(voice, out, mixed);
        else
            AdvanceSilent(voice, mixed);
    }
    // Clamped before the output ramp, so every value ends within [-1, 1].
    for (std::size_t i = 0; i < 2 * mixed; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    RampOutput(out, mixed);
    if (OutputSilent()) {
        // Fades that the output's own fade cut short are over: their slots
        // may serve again while the output stays paused.
        for (Voice& voice : voices_) {
            if (voice.state != ChannelState::playing) {
                voice.level = 0;
                voice.gains_set = false;
            }
        }
    }
}

void CMixer::Render(std::int16_t* out, std::size_t frames)
{
    // Render keeps the mix within [-1, 1], so scaling by 32767 stays inside the int16 range. lrint
    // rounds to nearest.
    std::vector<float> mix(2 * frames);
    Render(mix.data(), frames);
    for (std::size_t i = 0; i < 2 * frames; ++i)
        out[i] = std::int16_t(std::lrint(mix[i] * 32767.0f));
}

} // namespace velmo::kernel_impl::audio
