// Forms: a top-level frame window holding the form's client window.
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QUrl>

#include "toolkit/forms/qt_p.h"

// The top-level window of a form. It paints the form's own border (forms
// without a caption bar) and passes clicks on that border to the form.
class TFormFrame : public QWidget {
public:
    // The opaque attribute tells Qt not to clear the background, so a pixel of the frame shows
    // what paintEvent or the client window on top puts there. Drops are accepted in general here;
    // dragEnterEvent then decides about the single drag.
    explicit TFormFrame(TForm* form) : QWidget(nullptr, Qt::Window), Form_(form) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAcceptDrops(true);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override {
        Pressed_ = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Not owned: the form deletes this frame through its TFormImpl, so the pointer outlives the
    // frame.
    TForm* Form_;
    // Whether the latest press on the frame was the left button; mouseReleaseEvent needs it to
    // tell a full click from a stray release.
    bool Pressed_ = false;
};

struct TFormImpl {
    explicit TFormImpl(TForm* form) : Frame(new TFormFrame(form)) {}
    // The frame has no Qt parent that would delete it, so it is deleted here, while Canvas and
    // Icon still exist.
    ~TFormImpl() { delete Frame; }
    TFormFrame* Frame;
    TCanvas Canvas;
    TPicture Icon;
};

namespace {

// A raised edge, as Windows draws around dialog boxes: the outer ring light
// at the top and left and darkest at the bottom and right, the inner ring
// white and shadowed. Further rings take the form's colour.
void PaintRaisedFrame(QPainter& painter, const QRect& outer, int width, TColor face) {
    // Indexed by ring, 0 being the outermost; a border of width 1 therefore shows the first pair
    // and no inner ring.
    const TColor light[] = {clSystemColor | 22, clBtnHighlight};
    const TColor dark[] = {clSystemColor | 21, clBtnShadow};
    QRect r = outer;
    for (int ring = 0; ring < width; ++ring) {
        QColor topLeft = ToQColor(ring < 2 ? light[ring] : face);
        QColor bottomRight = ToQColor(ring < 2 ? dark[ring] : face);
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        // Painted after the light edges, so the top right and bottom left corners, which both
        // strips cover, end up dark.
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        r.adjust(1, 1, -1, -1);
    }
}

}  // namespace

void TFormFrame::paintEvent(QPaintEvent*) {
    // Without a border the client window covers the whole frame and there is nothing to paint.
    if (Form_->BorderWidth() <= 0) return;
    QPainter painter(this);
    PaintRaisedFrame(painter, rect(), Form_->BorderWidth(), Form_->Color());
}

// The window system resized the frame: the client area follows.
void TFormFrame::resizeEvent(QResizeEvent*) {
    Guarded([this] {
        int border = Form_->BorderWidth();
        // SetBounds works out the client size that the next line reads: a frame 300 wide with a
        // border of 4 leaves a client width of 292.
        Form_->SetBounds(Form_->Left(), Form_->Top(), width(), height());
        Form_->Impl()->Widget->setGeometry(border, border, Form_->ClientWidth(), Form_->ClientHeight());
    });
}

void TFormFrame::moveEvent(QMoveEvent*) {
    // x() and y() are the same position that BoundsChanged compares with the form's, so a move by
    // the user is not answered with another move.
    Guarded([this] { Form_->SetBounds(x(), y(), Form_->Width(), Form_->Height()); });
}

// Closing the main form ends the application; other forms are only hidden.
void TFormFrame::closeEvent(QCloseEvent* event) {
    event->accept();
    Guarded([this] {
        if (Application->MainForm() == Form_) Application->Terminate();
        Form_->SetVisible(false);
    });
}

void TFormFrame::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that got the press even when the pointer has left it,
    // hence the test of the position: dragging off the frame before letting go cancels the click.
    bool clicked = Pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    Pressed_ = false;
    event->accept();
    if (clicked) Guarded([this] { Form_->Click(); });
}

namespace {

// The local files a drag carries; none when it carries anything else too.
std::vector<std::string> DroppedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        // One address that is not a local file empties the whole list, so both callers can treat
        // an empty list as a drag to refuse.
        if (!url.isLocalFile()) return {};
        files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

}  // namespace

void TFormFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted on entering.
    if (Form_->OnDropFiles && !DroppedFiles(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

// The handler runs once the drop is over: the program it came from is not
// kept waiting by what the handler shows.
void TFormFrame::dropEvent(QDropEvent* event) {
    std::vector<std::string> files = DroppedFiles(event->mimeData());
    if (!Form_->OnDropFiles || files.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The list is captured by value because the event and its data are gone when the queued call
    // runs. With the frame as context object, Qt discards the call if the frame is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this, files] {
            Guarded([this, &files] {
                // Tested again because the handler may have been cleared between the drop and this
                // call.
                if (Form_->OnDropFiles) Form_->OnDropFiles(Form_, files);
            });
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- form
TForm::TForm(TComponent* owner) : TWinControl(owner), FormImpl_(new TFormImpl(this)) {
    TControl::SetVisible(false);
    QWidget* client = Impl()->Widget;
    client->setParent(FormImpl_->Frame);
    // Changing the parent hides a widget, so the client is shown again; it becomes visible
    // together with the frame.
    client->show();
    FormImpl_->Canvas.SetHandle(Impl()->Surface.DC());
    // Drawing changes the surface, not the screen; the update makes the client window repaint from
    // it.
    FormImpl_->Canvas.OnChange = [client](TCanvas*) { client->update(); };
    FormImpl_->Icon.OnChange = [this](TPicture* icon) {
        TGraphic* graphic = icon->Graphic();
        if (graphic == nullptr || graphic->Empty()) {
            FormImpl_->Frame->setWindowIcon(QIcon());
            return;
        }
        TScratchBitmap scratch(graphic->Width(), graphic->Height());
        // The icon image has no alpha channel, so transparent parts of the graphic take the button
        // face colour.
        FillSolidRect(scratch.DC(), 0, 0, graphic->Width(), graphic->Height(), ColorToRGB(clBtnFace));
        TCanvas canvas(scratch.DC());
        canvas.Draw(0, 0, graphic);
        QImage image(scratch.Bits(), graphic->Width(), graphic->Height(), graphic->Width() * 4,
                     QImage::Format_RGB32);
        // The image merely wraps the scratch bitmap's memory, at 4 bytes a pixel; the copy gives
        // the icon pixels that outlast the scratch bitmap.
        FormImpl_->Frame->setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
    };
    ApplyFrame();
}

TForm::~TForm() {
    if (Application && Application->MainForm_ == this) Application->MainForm_ = nullptr;
    // The controls go first; the client window leaves the frame so that
    // deleting the frame does not take it along.
    DestroyControls();
    Impl()->Widget->setParent(nullptr);
    delete FormImpl_;
}

void TForm::DoCreate() {
    if (Created_) return;
    // Set before the handler runs, so a nested call, or one after the handler threw, does not fire
    // the event again. DoDestroy does the same.
    Created_ = true;
    if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
    if (Destroyed_) return;
    Destroyed_ = true;
    if (OnDestroy) OnDestroy(this);
}

TCanvas* TForm::Canvas() {
    // Sets the clip rectangle afresh, so one left by earlier drawing does not carry over to the
    // next caller.
    FormImpl_->Canvas.SetClipRect(ClientRect());
    return &FormImpl_->Canvas;
}

TPicture* TForm::Icon() { return &FormImpl_->Icon; }

void TForm::SetBounds(int left, int top, int width, int height) {
    // The minimum applies to the outer size, before the border is taken off: with MinWidth 200 and
    // a border of 4, a width of 150 becomes 200 and the client gets 192. The client size is stored
    // before the base call because BoundsChanged reads it.
    width = std::max(width, Constraints_.MinWidth);
    height = std::max(height, Constraints_.MinHeight);
    ClientWidth_ = std::max(0, width - 2 * BorderWidth_);
    ClientHeight_ = std::max(0, height - 2 * BorderWidth_);
    TControl::SetBounds(left, top, width, height);
}

void TForm::SetClientSize(int width, int height) {
    SetBounds(Left(), Top(), width + 2 * BorderWidth_, height + 2 * BorderWidth_);
}

void TForm::BoundsChanged(const TRect&) {
    TFormFrame* frame = FormImpl_->Frame;
    // Moving or resizing the frame leads back here through its events and SetBounds; the
    // comparisons end that circle once both sides agree.
    if (frame->pos() != QPoint(Left(), Top())) frame->move(Left(), Top());
    if (BorderStyle_ == bsSizeable || BorderStyle_ == bsSizeToolWin) {
        frame->setMinimumSize(Constraints_.MinWidth, Constraints_.MinHeight);
        // Lifts the upper limit that setFixedSize leaves behind when the form had a fixed style
        // before.
        frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (frame->size() != QSize(Width(), Height())) frame->resize(Width(), Height());
    } else {
        frame->setFixedSize(Width(), Height());
    }
    Impl()->Widget->setGeometry(BorderWidth_, BorderWidth_, ClientWidth_, ClientHeight_);
    Impl()->SyncSurface(ClientWidth_, ClientHeight_);
    FormImpl_->Canvas.SetClipRect(ClientRect());
}

void TForm::SetConstraints(const TSizeConstraints& constraints) {
    Constraints_ = constraints;
    SetBounds(Left(), Top(), Width(), Height());
    // Called directly because the frame must learn the new minimum even when the bounds stay as
    // they are, as when a form 400 wide gets a minimum of 200.
    BoundsChanged(BoundsRect());
}

void TForm::AddShortCut(const std::string& keys, TNotifyEvent handler) {
    QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(keys), QKeySequence::PortableText);
    if (sequence.isEmpty()) return;
    // The frame owns the shortcut and is also the context of the connection, so both end with it
    // and the handler cannot run for a deleted form.
    auto* shortcut = new QShortcut(sequence, FormImpl_->Frame);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, FormImpl_->Frame,
                     [this, handler] { Guarded([this, &handler] { handler(this); }); });
}

void TForm::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    FormImpl_->Frame->setWindowTitle(QString::fromStdString(caption));
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    BorderStyle_ = style;
    ApplyFrame();
}

// The client area keeps its size; the frame grows or shrinks around it.
void TForm::SetBorderWidth(int width) {
    // Saved first because SetClientSize ends in SetBounds, which overwrites both fields. A client
    // width of 200 with a new border of 4 gives a frame of 208.
    int clientWidth = ClientWidth_, clientHeight = ClientHeight_;
    BorderWidth_ = std::max(0, width);
    SetClientSize(clientWidth, clientHeight);
    FormImpl_->Frame->update();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    BorderIcons_ = icons;
    ApplyFrame();
}

// The window flags for the border style and icons.
void TForm::ApplyFrame() {
    Qt::WindowFlags flags = Qt::Window;
    if (BorderStyle_ == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // The customize hint turns off Qt's default title bar buttons, so the flags added below
        // decide which ones appear.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (BorderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        bool sizeable = BorderStyle_ == bsSizeable || BorderStyle_ == bsSizeToolWin;
        if (sizeable && (BorderIcons_ & biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
        if (sizeable && (BorderIcons_ & biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
        if (BorderStyle_ == bsToolWindow || BorderStyle_ == bsSizeToolWin) flags |= Qt::Tool;
        if (!sizeable) flags |= Qt::MSWindowsFixedSizeDialogHint;
    }
    TFormFrame* frame = FormImpl_->Frame;
    frame->setWindowFlags(flags);  // hides the window
    // Moves the frame between fixed and resizable limits to suit the style; SetBounds alone would
    // not do for a style change that leaves the bounds equal.
    BoundsChanged(BoundsRect());
    if (Visible()) frame->show();
}

void TForm::SetVisible(bool visible) {
    TControl::SetVisible(visible);
    // Runs after the base call, so that a form just made visible is raised, and for a form already
    // visible too.
    if (visible) BringToFront();
}

void TForm::VisibleChanged() { FormImpl_->Frame->setVisible(Visible()); }

void TForm::BringToFront() {
    FormImpl_->Frame->raise();
    // Raising changes the stacking order; activating asks for the keyboard focus, which the form's
    // shortcuts depend on.
    FormImpl_->Frame->activateWindow();
}
