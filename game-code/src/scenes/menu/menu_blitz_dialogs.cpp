/*
 * Drives the blitz menu screen. On opening it rebuilds each difficulty's records table from the
 * hiscores depot, with the player's running result added to a copy, sets the Play or Continue
 * captions and the highlight, and may queue a better cup for the current difficulty. Each update
 * plays the queued cup effect once the dialog is fully opened, then swaps the cup page after its
 * delay. It also steps the wins/score column cross-fade unless another modal widget is on top, and
 * pulses the highlight. The smaller dialogs only map button ids to results.
 */
#include "scenes/menu/menu_blitz_dialogs.h"

#include "core/handles.h"
#include "core/text.h"
#include "game_types.h"
#include "gui/gui_emitter.h"
#include "gui/gui_image.h"
#include "gui/gui_label.h"
#include "gui/gui_page_control.h"
#include "kernel/input.h"
#include "objects/xml.h"
#include "scenes/game/depots/game_blitz_depot.h"
#include "systems/media.h"
#include "user/hiscores.h"
#include "user/user.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Passed to AObserver at construction and the only event OnEvent acts on.
constexpr int cheat_keys_event = 1;
constexpr int cup_preview_key = 62; // F4
constexpr float highlight_period = 3.0f;

// Difficulty d (1 to 3) at index d - 1: the buttons' and captions' spelling,
// then the effects', cups', records' and help pages' spelling.
constexpr const char* button_suffixes[] = {"LOW", "MEDIUM", "HIGH"};
constexpr const char* table_suffixes[] = {"EASY", "NORMAL", "HARD"};

std::string Id(const char* prefix, const char* suffix)
{
    return std::string(prefix) + suffix;
}
std::string RowId(const char* prefix, std::size_t row)
{
    // The row is zero-padded to two digits, so row 3 of "ID_NAME_" is "ID_NAME_03".
    return velmo::core::format_string("%s%02u", prefix, static_cast<unsigned>(row));
}

void ShowNow(velmo::AWidget* widget, bool shown)
{
    if (widget == nullptr)
        return;
    if (shown)
        widget->OpenImmediately();
    else
        widget->CloseImmediately();
}

std::uint64_t Ms(float seconds)
{
    const float ms = seconds * 1000.0f;
    // Zero and negative times become 0 ms; 1.5 s gives 1500.
    return ms > 0.0f ? static_cast<std::uint64_t>(ms) : 0;
}

std::uint64_t Power10(unsigned n)
{
    std::uint64_t p = 1;
    // Power10(3) is 1000; Power10(0) is 1.
    while (n-- > 0)
        p *= 10;
    return p;
}

bool IsPlaying(int difficulty)
{
    // False when there is no user record.
    return user_record.exists() && user_record->IsLevelPlaying(GAME_MODE_BLITZ, difficulty);
}

int CurrentDifficulty()
{
    return user_record.exists() ? user_record->_blz_difficulty : BLITZ_DIFFICULTY_NONE;
}

} // namespace

// ---- BlitzScoreFormat ----------------------------------------------------------

std::string BlitzScoreFormat::FormatScore(int score) const
{
    const unsigned n = Digits();
    const std::int64_t limit = static_cast<std::int64_t>(Power10(n));
    const std::int64_t value = score;
    std::int64_t divisor = 1;
    // Divides by powers of 1000 until the integer part is below 10^n. With n = 3, 1500 gives
    // divisor 1000 and text "1"; 999 keeps divisor 1.
    while (value / divisor >= limit)
        divisor *= 1000;
    std::string text = std::to_string(value / divisor);
    const std::int64_t rest = value % divisor;
    // Fraction digits fill only the room the integer part leaves. For 1500, width is 2 and the
    // fraction is 500*100/1000 = 50, giving "1" + point + "50". For 1050 the fraction is 5, padded
    // to "05". A zero fraction adds nothing, so 1000 is just "1".
    if (rest != 0 && text.size() < n) {
        const unsigned width = n - static_cast<unsigned>(text.size());
        const std::int64_t fraction = rest * static_cast<std::int64_t>(Power10(width)) / divisor;
        if (fraction != 0) {
            std::string digits = std::to_string(fraction);
            text += decimal_point + std::string(width - digits.size(), '0') + digits;
        }
    }
    return text;
}

const std::string& BlitzScoreFormat::GetScoreAbbr(int score) const
{
    // Returned by reference, so the empty result needs lasting storage.
    static const std::string none;
    const std::int64_t limit = static_cast<std::int64_t>(Power10(Digits()));
    std::int64_t value = score;
    std::size_t k = 0;
    // Counts the thousands divisions needed to bring the value under 10^digits. With 3 digits,
    // 1500 gives k = 1, the kilo text, and 999 gives k = 0, the empty text. A k above 3 is held at
    // the last entry.
    while (value / limit != 0) {
        value /= 1000;
        ++k;
    }
    return k == 0 ? none : abbreviations[std::min(k, abbreviations.size()) - 1];
}

// ---- CBlitzDialog ---------------------------------------------------------------

CBlitzDialog::CBlitzDialog(const velmo::CXmlNode& node)
    : CGuiDialog(node, nullptr, CLOSED), AObserver(cheat_keys_event)
{
    sound_theme_.Load(node.SelectNode("SoundTheme"));
    const velmo::CXmlNode settings = node.SelectNode("Settings");
    const velmo::CXmlNode cup = settings.SelectNode("CupAppear");
    cup_delay_ = cup.GetFloat("delay", 0.0f);
    cup_sound_ = cup.GetString("sound", "");
    const velmo::CXmlNode abbr = settings.SelectNode("ScoreAbbr");
    score_format_.abbreviations = {LocaleText(abbr.GetString("kilo", "")), LocaleText(abbr.GetString("mega", "")),
                                   LocaleText(abbr.GetString("giga", ""))};
    // A negative n_digits is clamped to 0, which Digits then treats as 1.
    score_format_.digits = static_cast<unsigned>(std::max(0, abbr.GetInt("n_digits", 3)));
    score_format_.decimal_point = LocaleText(abbr.GetString("decimal_point", ""));
    const velmo::CXmlNode appear = settings.SelectNode("ScoreAppear");
    // By default each column holds for 10 s and a cross-fade takes 1 s.
    column_period_ms_ = Ms(appear.GetFloat("period", 10.0f));
    column_appear_ms_ = Ms(appear.GetFloat("appear_time", 1.0f));
}

void CBlitzDialog::DoOpen()
{
    CGuiDialog::DoOpen();
    // Drops any cup queued by an earlier opening before UpdateRecords(0) may queue a new one.
    cup_pending_ = false;
    cup_timer_.Stop();
    UpdateRecords(0);
    // Stops all three upgrade effects, so only a cup found better during this opening plays one.
    for (const char* suffix : table_suffixes)
        GetWidget<velmo::CGuiEmitter>(Id("ID_CUP_UPGRADING_", suffix))->Stop();
    UpdateLabels();
    highlight_pulse_.Start(0, 255, highlight_period);
    sound_theme_.Restart();
}

void CBlitzDialog::DoClose()
{
    CGuiDialog::DoClose();
    sound_theme_.Stop();
    // Leaves every collected label fully opaque when the screen closes mid-fade.
    SetColumnAlpha(score_column_, 255);
    SetColumnAlpha(wins_column_, 255);
}

void CBlitzDialog::UpdateLabels()
{
    for (int d = BLITZ_DIFFICULTY_EASY; d <= BLITZ_DIFFICULTY_HARD; ++d) {
        const char* suffix = button_suffixes[d - 1];
        const bool playing = IsPlaying(d);
        // For each difficulty, either the Play or the Continue caption shows, never both; every
        // highlight is hidden first.
        ShowNow(GetWidget(Id("ID_PLAY_", suffix) + "_LBL").get(), !playing);
        ShowNow(GetWidget(Id("ID_CONTINUE_", suffix) + "_LBL").get(), playing);
        ShowNow(GetWidget(Id("ID_HIGHLIGHT_", suffix)).get(), false);
    }
    highlight_.reset();
    const int current = CurrentDifficulty();
    // Only the current difficulty's highlight is kept for pulsing. It is shown only while that
    // difficulty has a run in progress, but highlight_ stays set even when hidden.
    if (current >= BLITZ_DIFFICULTY_EASY && current <= BLITZ_DIFFICULTY_HARD) {
        highlight_ = GetWidget<velmo::CGuiImage>(Id("ID_HIGHLIGHT_", button_suffixes[current - 1]));
        ShowNow(highlight_.get(), IsPlaying(current));
    }
}

void CBlitzDialog::UpdateRecords(int difficulty)
{
    // Full rebuild: both columns are emptied before the tables add their cells. The wins column
    // shows first, and the first swap waits for the appear time plus the period.
    if (difficulty == 0) {
        score_column_.clear();
        wins_column_.clear();
        column_state_ = COLUMN_WINS;
        RestartColumnTimer(column_appear_ms_ + column_period_ms_);
        for (int d = BLITZ_DIFFICULTY_EASY; d <= BLITZ_DIFFICULTY_HARD; ++d)
            UpdateRecords(d);
        SetColumnAlpha(wins_column_, 255);
        SetColumnAlpha(score_column_, 0);
        return;
    }
    // Any other nonzero value does nothing.
    if (difficulty < BLITZ_DIFFICULTY_EASY || difficulty > BLITZ_DIFFICULTY_HARD)
        return;
    const char* suffix = table_suffixes[difficulty - 1];
    // A difficulty without its records page control is skipped entirely, cup included.
    const auto records = Optional<velmo::CGuiPageControl>(*this, Id("ID_RECORDS_", suffix).c_str());
    if (!records)
        return;
    velmo::CGuiDialog& table = *records->GetActivePage();

    CHiscores::BlitzTable copy;
    // Stays -1 without a depot or a run in progress; otherwise it is the row AddBlitzRecord
    // returns for the running result.
    std::int64_t own_row = -1;
    if (hiscores_depot.exists()) {
        copy = hiscores_depot->GetBlitzTable(static_cast<unsigned>(difficulty));
        if (IsPlaying(difficulty)) {
            const std::int64_t level = user_record->GetLevel(GAME_MODE_BLITZ, difficulty);
            // The running result enters with the level being played minus one, never below zero,
            // and the run's score.
            own_row = hiscores_depot->AddBlitzRecord(copy, static_cast<std::uint64_t>(std::max<std::int64_t>(level - 1, 0)),
                                                     user_record->GetScore(GAME_MODE_BLITZ, difficulty));
        }
    }

    // The header labels join their columns so they fade with them.
    AddCell(score_column_, table.GetWidget<velmo::CGuiLabel>("ID_SCORE"));
    AddCell(wins_column_, table.GetWidget<velmo::CGuiLabel>("ID_LEVEL"));
    // Rows are probed from 00 upward until a name label is missing. The other labels of a row are
    // optional, and rows past the table's length are closed and join no column.
    for (std::size_t n = 0;; ++n) {
        const auto name = Optional<velmo::CGuiLabel>(table, RowId("ID_NAME_", n).c_str());
        if (!name)
            break;
        const auto wins = Optional<velmo::CGuiLabel>(table, RowId("ID_LEVELS_", n).c_str());
        const auto score = Optional<velmo::CGuiLabel>(table, RowId("ID_SCORE_", n).c_str());
        const auto abbr = Optional<velmo::CGuiLabel>(table, RowId("ID_SCORE_ABBR_", n).c_str());
        if (n < copy.size()) {
            const CHiscores::BlitzRecord& record = copy[n];
            name->GetLabel().SetParam(record.name);
            name->Open();
            if (wins) {
                wins->GetLabel().SetParam(static_cast<int>(record.wins));
                wins->Open();
                AddCell(wins_column_, wins);
            }
            if (score) {
                score->GetLabel().SetParam(FormatScore(record.score));
                score->Open();
                AddCell(score_column_, score);
            }
            if (abbr) {
                abbr->GetLabel().SetParam(GetScoreAbbr(record.score));
                abbr->Open();
                AddCell(score_column_, abbr);
            }
        } else {
            for (const auto& label : {name, wins, score, abbr})
                if (label)
                    label->Close();
        }
        // The marker image opens only on the running result's row; with own_row -1 every marker
        // closes.
        if (const auto image = table.FindWidget(RowId("ID_CUR_USER_IMAGE_", n))) {
            if (static_cast<std::int64_t>(n) == own_row)
                image->Open();
            else
                image->Close();
        }
    }

    const auto cups = Optional<velmo::CGuiPageControl>(*this, Id("ID_CUPS_", suffix).c_str());
    // Cups need their page control and a user record. Without a hiscores depot the player counts 0
    // wins; without a blitz depot the earned cup is empty and both ranks are 0.
    if (!cups || !user_record.exists())
        return;
    std::uint64_t own_wins = 0;
    const std::int64_t own = hiscores_depot.exists() ? hiscores_depot->FindCurUserInBlitz(copy) : -1;
    if (own >= 0)
        own_wins = copy[static_cast<std::size_t>(own)].wins;
    static const std::string no_cup;
    const std::string earned = blitz_depot.exists() ? blitz_depot->GetCupId(static_cast<std::int64_t>(own_wins)) : no_cup;
    const std::int64_t earned_rank = blitz_depot.exists() ? blitz_depot->GetCupNumber(earned) : 0;
    const std::int64_t shown_rank =
        blitz_depot.exists() ? blitz_depot->GetCupNumber(user_record->GetBlitzShownCup(difficulty)) : 0;
    const bool current = difficulty == CurrentDifficulty();
    // A better cup than the one last shown is not stored here. For the current difficulty it is
    // queued for DoUpdate; another difficulty just shows the earned page.
    if (shown_rank < earned_rank) {
        if (current) {
            pending_cup_ = earned;
            cup_pending_ = true;
        }
    } else if (earned != user_record->GetBlitzShownCup(difficulty)) {
        // A lower cup (records were removed) or another cup of the same rank.
        user_record->SetBlitzShownCup(earned, difficulty);
    }
    // The current difficulty shows the cup stored in slot 0, so a queued better cup appears only
    // after the effect's delay. An empty id selects the "NONE" page.
    const std::string& page = current ? user_record->GetBlitzShownCup(0) : earned;
    cups->SetActivePage(page.empty() ? std::string("NONE") : page);
}

void CBlitzDialog::AddCell(Column& column, const std::shared_ptr<velmo::CGuiLabel>& label)
{
    // Keeps the label's own shadow alpha, the top byte of its shadow colour, so fades scale it
    // instead of replacing it.
    column.push_back({label, label->GetLabel().GetDesc().style.shadow_color >> 24});
}

void CBlitzDialog::SetColumnAlpha(Column& column, int alpha)
{
    // Text alpha is set directly, while shadow alpha is the stored one scaled by alpha/255: at
    // alpha 128, a shadow of 200 becomes 100.
    const float share = static_cast<float>(alpha) / 255.0f;
    for (LabelFade& cell : column) {
        cell.label->GetLabel().SetAlpha(static_cast<unsigned char>(alpha));
        cell.label->GetLabel().SetShadowAlpha(
            static_cast<unsigned char>(static_cast<float>(cell.shadow_alpha) * share));
    }
}

void CBlitzDialog::RestartColumnTimer(std::uint64_t ms)
{
    column_duration_ms_ = ms;
    column_timer_.restart();
}

bool CBlitzDialog::ColumnTimerOut() const
{
    // A stopped timer never counts as out.
    return column_timer_.is_running() && column_timer_.time() >= static_cast<std::int64_t>(column_duration_ms_);
}

bool CBlitzDialog::DoUpdate(float dt)
{
    CGuiDialog::DoUpdate(dt);
    const int current = CurrentDifficulty();
    const bool known = current >= BLITZ_DIFFICULTY_EASY && current <= BLITZ_DIFFICULTY_HARD;
    // The queued cup fires once, and only when fully opened. It is stored as shown in slot 0 at
    // that moment, and cup_pending_ is only ever set while a user record exists.
    if (cup_pending_ && GetOpenState() == OPENED) {
        if (known)
            GetWidget<velmo::CGuiEmitter>(Id("ID_CUP_UPGRADING_", table_suffixes[current - 1]))->Play(true);
        PlayResultSound(cup_sound_);
        cup_timer_.Run(cup_delay_);
        cup_pending_ = false;
        user_record->SetBlitzShownCup(pending_cup_, 0);
    }
    // Stopped right away, so the page swap happens once per run of the timer.
    if (cup_timer_.HasElapsed()) {
        if (known)
            if (const auto cups = Optional<velmo::CGuiPageControl>(*this, Id("ID_CUPS_", table_suffixes[current - 1]).c_str()))
                cups->SetActivePage(pending_cup_.empty() ? std::string("NONE") : pending_cup_);
        cup_timer_.Stop();
    }

    // A question over the screen holds the tables as the player left them:
    // their columns take turns again once it has gone.
    const velmo::AWidgetContainer* parent = GetParent();
    const velmo::AWidget* modal = parent != nullptr ? parent->GetModalWidget() : nullptr;
    // Only a modal widget other than this dialog holds the columns.
    if (modal != nullptr && modal != this) {
        column_timer_.pause();
    } else {
        column_timer_.unpause();
        UpdateColumns();
    }

    if (highlight_) {
        highlight_pulse_.Update(dt);
        // The pulse value is clamped into the 0 to 255 alpha range.
        highlight_->SetAlpha(static_cast<unsigned char>(std::clamp(highlight_pulse_.GetInt(), 0, 255)));
    }
    return true;
}

void CBlitzDialog::UpdateColumns()
{
    const bool out = ColumnTimerOut();
    switch (column_state_) {
    // A holding state moves to the next cross-fade when its time is out, and the fade lasts the
    // appear time.
    case COLUMN_WINS:
    case COLUMN_SCORE:
        if (out) {
            RestartColumnTimer(column_appear_ms_);
            ++column_state_;
        }
        break;
    case COLUMN_TO_SCORE:
    // x runs from 0 to 255 over the fade. At 500 ms of a 1000 ms fade, x is 127, so in
    // COLUMN_TO_SCORE the wins are at 128 and the score at 127.
    case COLUMN_TO_WINS: {
        // A cross-fade of no time is over at once.
        const int x = out || column_duration_ms_ == 0
                          ? 255
                          : static_cast<int>(static_cast<float>(column_timer_.time()) /
                                             static_cast<float>(column_duration_ms_) * 255.0f);
        const bool to_score = column_state_ == COLUMN_TO_SCORE;
        SetColumnAlpha(wins_column_, to_score ? 255 - x : x);
        SetColumnAlpha(score_column_, to_score ? x : 255 - x);
        // The fade is drawn at full before the next hold starts with the period; % 4 wraps
        // COLUMN_TO_WINS back to COLUMN_WINS.
        if (out) {
            RestartColumnTimer(column_period_ms_);
            column_state_ = (column_state_ + 1) % 4;
        }
        break;
    }
    }
}

void CBlitzDialog::PlayCupEffect(const char* suffix)
{
    GetWidget<velmo::CGuiEmitter>(Id("ID_CUP_UPGRADING_", suffix))->Play(true);
}

void CBlitzDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control,
                    {{"ID_BACK", RESULT_BACK},
                     {"ID_PLAY_LOW", RESULT_PLAY_LOW},
                     {"ID_PLAY_MEDIUM", RESULT_PLAY_MEDIUM},
                     {"ID_PLAY_HIGH", RESULT_PLAY_HIGH}});
}

void CBlitzDialog::OnEvent(int event, const velmo::core::param&, const velmo::core::param&)
{
    // Acts only on the observed event, while the dialog is open and key 62 is held. It plays every
    // cup effect and the cup sound without changing any stored cup.
    if (event != cheat_keys_event || GetOpenState() != OPENED || !velmo::kernel_keyboard.is_available() ||
        !velmo::kernel_keyboard->IsPressed(cup_preview_key))
        return;
    for (const char* suffix : table_suffixes)
        PlayCupEffect(suffix);
    PlayResultSound(cup_sound_);
}

// ---- CBlitzHelpDialog, CBlitzContinueDialog, CBlitzStartDialog ---------------------

CBlitzHelpDialog::CBlitzHelpDialog(const velmo::CXmlNode& node) : CGuiDialogEx(node, nullptr, CLOSED) {}

void CBlitzHelpDialog::DoOpen()
{
    CGuiDialogEx::DoOpen();
    const int current = CurrentDifficulty();
    const auto help = Optional<velmo::CGuiPageControl>(*this, "ID_HELP");
    // Selects the page named after the current difficulty's table suffix; with no valid
    // difficulty, the page control keeps its page.
    if (help && current >= BLITZ_DIFFICULTY_EASY && current <= BLITZ_DIFFICULTY_HARD)
        help->SetActivePage(std::string(table_suffixes[current - 1]));
}

void CBlitzHelpDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control, {{"ID_PLAY", RESULT_PLAY}, {"ID_BACK", RESULT_BACK}});
}

CBlitzContinueDialog::CBlitzContinueDialog(const velmo::CXmlNode& node) : CGuiDialogEx(node, nullptr, CLOSED) {}

void CBlitzContinueDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control,
                    {{"ID_CONTINUE", RESULT_CONTINUE}, {"ID_REPLAY", RESULT_REPLAY}, {"ID_BACK", RESULT_BACK}});
}

CBlitzStartDialog::CBlitzStartDialog(const velmo::CXmlNode& node) : CGuiDialogEx(node, nullptr, CLOSED) {}

void CBlitzStartDialog::OnControlClick(velmo::CGuiControl* control)
{
    SetButtonResult(*this, control,
                    {{"ID_REPLAY", RESULT_BEGINNING}, {"ID_SAVEPOINT", RESULT_SAVE_POINT}, {"ID_BACK", RESULT_BACK}});
}
