#include "view/ViewJobBridge.h"

#include "feedback/CallOnOwnThread.h"
#include "feedback/ShowAppMessage.h"
#include "view/COrvantaView.h"
#include "view/EngineQtSeam.h"

namespace qff {

template <typename Call>
auto ViewJobBridge::OnUi(Call call) {
    return CallOnOwnThread(&view_, std::move(call));
}

void ViewJobBridge::AppendLogLine(const std::string& text, ColorRef colour) {
    OnUi([&] { view_.AppendLogLine(FromEngineText(text), LogColour(colour)); });
}

int ViewJobBridge::ShowAppMessage(const std::string& text, unsigned style) {
    return FromBoxAnswer(qff::ShowAppMessage(nullptr, FromEngineText(text), ToBoxStyle(style)));
}

int ViewJobBridge::ShowViewMessage(const std::string& text, unsigned style) {
    return FromBoxAnswer(qff::ShowAppMessage(&view_, FromEngineText(text), ToBoxStyle(style)));
}

void ViewJobBridge::ResetFileEstimate() {
    view_.ResetBarEstimate(Bar::File);
}

void ViewJobBridge::SetFileRange(int upper) {
    OnUi([&] { view_.SetBarRange(Bar::File, upper); });
}

void ViewJobBridge::SetFilePosition(int position) {
    OnUi([&] { view_.SetBarPosition(Bar::File, position); });
}

void ViewJobBridge::ResetTotalEstimate() {
    view_.ResetBarEstimate(Bar::Total);
}

void ViewJobBridge::SetTotalRange(int upper) {
    OnUi([&] { view_.SetBarRange(Bar::Total, upper); });
}

void ViewJobBridge::SetTotalPosition(int position) {
    OnUi([&] { view_.SetBarPosition(Bar::Total, position); });
}

int ViewJobBridge::RowCount() {
    return OnUi([&] { return view_.RowCount(); });
}

std::string ViewJobBridge::RowText(int row) {
    return OnUi([&] { return ToEngineText(view_.RowText(row)); });
}

int ViewJobBridge::RowMark(int row) {
    return OnUi([&] { return view_.RowMark(row); });
}

void ViewJobBridge::SetRowMark(int row, int mark) {
    OnUi([&] { view_.SetRowMark(row, mark); });
}

void ViewJobBridge::SetRowIcon(int row, RowIcon icon) {
    OnUi([&] { view_.SetRowImage(row, RowImage(icon)); });
}

std::filesystem::path ViewJobBridge::RowFolder(int row) {
    return OnUi([&] { return view_.RowFolder(row); });
}

void ViewJobBridge::SetRowFolder(int row, const std::filesystem::path& folder) {
    OnUi([&] { view_.SetRowFolder(row, folder); });
}

void ViewJobBridge::SetLogText(const std::string& text) {
    OnUi([&] { view_.SetLogText(FromEngineText(text)); });
}

void ViewJobBridge::ShowHint(Hint hint) {
    OnUi([&] { view_.ShowHint(ToHint(hint)); });
}

void ViewJobBridge::ShowProgressRow(Bar bar, bool show) {
    OnUi([&] { view_.ShowProgressRow(bar, show); });
}

void ViewJobBridge::Relayout() {
    OnUi([&] { view_.Relayout(); });
}

void ViewJobBridge::ShowPreview(PreviewState state) {
    OnUi([&] { view_.ShowPreviewState(ToPreviewState(state)); });
}

void ViewJobBridge::EnableButton(Button button, bool enable) {
    OnUi([&] { view_.EnableButton(button, enable); });
}

void ViewJobBridge::ShowButton(Button button, bool show) {
    if (button != Button::Stop) {
        return;
    }
    OnUi([&] { view_.ShowStopButton(show); });
}

void ViewJobBridge::EnableSaveGroup(bool enable) {
    OnUi([&] { view_.EnableSaveGroup(enable); });
}

void ViewJobBridge::SetFlag(Flag flag, bool value) {
    OnUi([&] {
        switch (flag) {
            case Flag::SelectEnabled:
                view_.SetSelectEnabled(value);
                break;
            case Flag::RepairEnabled:
                view_.SetRepairEnabled(value);
                break;
            case Flag::SaveEnabled:
                // Only through EnableSaveGroup, which keeps the controls in step.
                break;
            case Flag::ListRepaired:
                view_.SetListRepaired(value);
                break;
        }
    });
}

std::string ViewJobBridge::DestinationText() {
    return OnUi([&] { return ToEngineText(view_.DestinationText()); });
}

bool ViewJobBridge::MediaChecked() {
    return OnUi([&] { return view_.MediaChecked(); });
}

}  // namespace qff
