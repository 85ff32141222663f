// The UI kit on one page. Query: theme=light|dark, product=business,
// view=kit|dialog|sheet|doc|phone, motion=still (no animations).
import { useEffect, useState, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import "./preview.css";
import { BrandMark } from "../../web/ui/BrandMark";
import { Card } from "../../web/ui/Card";
import { Badge, Chip } from "../../web/ui/Chip";
import { CodeBlock } from "../../web/ui/CodeBlock";
import { CopyButton } from "../../web/ui/CopyButton";
import { ConfirmDialog, FormDialog } from "../../web/ui/Dialog";
import { DueLabel } from "../../web/ui/DueLabel";
import { EmptyState } from "../../web/ui/EmptyState";
import { ErrorBoundary } from "../../web/ui/ErrorBoundary";
import { Icon } from "../../web/ui/Icon";
import { ICONS, type IconName } from "../../web/ui/icons";
import { InitialsBadge } from "../../web/ui/InitialsBadge";
import { List } from "../../web/ui/List";
import { MascotLoader, PageLoader } from "../../web/ui/MascotLoader";
import { MobileHeader } from "../../web/ui/MobileHeader";
import { PageHeader } from "../../web/ui/PageHeader";
import { PriorityDot } from "../../web/ui/PriorityDot";
import { Section } from "../../web/ui/Section";
import { SheetDialog } from "../../web/ui/SheetDialog";
import { Spinner } from "../../web/ui/Spinner";
import {
  BRAND_BUTTON_CLASS,
  BRAND_BUTTON_WIDE_CLASS,
  countTextClass,
  DANGER_BUTTON_CLASS,
  FIELD_LABEL_CLASS,
  HEADER_BUTTON_CLASS,
  ICON_BUTTON_CLASS,
  INPUT_CLASS,
  LIST_ROW_CLASS,
  SECONDARY_BUTTON_CLASS,
  SECONDARY_BUTTON_WIDE_CLASS,
  SEGMENTED_CONTROL_CLASS,
  segmentedOptionClass,
  TABLE_HEAD_CELL_CLASS,
  TEXT_BUTTON_CLASS,
  underlineTabClass,
} from "../../web/ui/styleClasses";
import { TaskStatus } from "../../web/ui/TaskStatus";
import { ToastProvider, useToast } from "../../web/ui/ToastProvider";
import { UnreadPill } from "../../web/ui/UnreadPill";
import { formatListTime } from "../../web/ui/time";
import { taskGlyph, channelGlyph, docGlyph } from "../../web/ui/roomGlyphs";

const query = new URLSearchParams(location.search);
const root = document.documentElement;
root.dataset.theme = query.get("theme") === "light" ? "light" : "dark";
if (query.get("product") === "business") root.dataset.product = "business";
if (query.get("motion") === "still") {
  const still = document.createElement("style");
  still.textContent =
    "*,*::before,*::after{animation-play-state:paused!important;animation-delay:-10s!important}";
  document.head.appendChild(still);
}
const view = query.get("view") ?? "kit";

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-wrap items-center gap-3 py-2">
      <span className="w-28 shrink-0 text-xs text-ink-3">{label}</span>
      {children}
    </div>
  );
}

function Toasts() {
  const { showToast } = useToast();
  useEffect(() => {
    showToast("could not reach the engine. Check your connection.");
    showToast("Invite sent", "success");
    showToast("Copied to the clipboard", "info");
  }, [showToast]);
  return null;
}

function Broken(): ReactNode {
  throw new Error("preview");
}

function Kit() {
  const [segment, setSegment] = useState("all");
  const now = Date.now();
  return (
    <div className="mx-auto max-w-5xl space-y-6 p-6">
      <PageHeader
        eyebrow="Settings"
        title="The UI kit"
        lede="Every shared piece in this theme and edition, as screens draw with it."
        actions={
          <>
            <button type="button" className={SECONDARY_BUTTON_CLASS}>
              Secondary
            </button>
            <button type="button" className={BRAND_BUTTON_CLASS}>
              <Icon name="plus" /> New room
            </button>
          </>
        }
        lead={<BrandMark size={28} iconOnly />}
      />
      <div className="grid gap-6 md:grid-cols-2">
        <Section title="Buttons" sub="Brand, secondary, text, danger and icon buttons">
          <Row label="small">
            <button type="button" className={BRAND_BUTTON_CLASS}>
              Save
            </button>
            <button type="button" className={SECONDARY_BUTTON_CLASS}>
              Cancel
            </button>
            <button type="button" className={TEXT_BUTTON_CLASS}>
              Learn more
            </button>
            <button type="button" className={DANGER_BUTTON_CLASS}>
              Delete
            </button>
            <button type="button" className={BRAND_BUTTON_CLASS} disabled>
              Disabled
            </button>
          </Row>
          <Row label="icon">
            <button type="button" className={ICON_BUTTON_CLASS} aria-label="Search">
              <Icon name="search" size={18} />
            </button>
            <button type="button" className={HEADER_BUTTON_CLASS} aria-label="More">
              <Icon name="more" size={20} />
            </button>
            <CopyButton text="ovela" />
          </Row>
          <div className="mt-2 space-y-2">
            <button type="button" className={BRAND_BUTTON_WIDE_CLASS}>
              Continue with email
            </button>
            <button type="button" className={SECONDARY_BUTTON_WIDE_CLASS}>
              Continue with Google
            </button>
          </div>
        </Section>
        <Section title="Fields" sub="Inputs, selects and segmented controls">
          <label className={FIELD_LABEL_CLASS} htmlFor="p-email">
            Email
          </label>
          <input id="p-email" className={INPUT_CLASS} placeholder="you@example.com" />
          <div className="mt-3">
            <label className={FIELD_LABEL_CLASS} htmlFor="p-role">
              Role
            </label>
            <select id="p-role" className={INPUT_CLASS} defaultValue="member">
              <option value="owner">Owner</option>
              <option value="member">Member</option>
            </select>
          </div>
          <div className={`${SEGMENTED_CONTROL_CLASS} mt-3`}>
            {["all", "unread", "mentions"].map((s) => (
              <button
                key={s}
                type="button"
                className={segmentedOptionClass(segment === s)}
                onClick={() => setSegment(s)}
              >
                {s}
              </button>
            ))}
          </div>
          <div className="mt-3 flex gap-5 border-b border-line">
            <button type="button" className={underlineTabClass(true)}>
              Members <span className={countTextClass(true)}>12</span>
            </button>
            <button type="button" className={underlineTabClass(false)}>
              Agents <span className={countTextClass(false)}>3</span>
            </button>
          </div>
        </Section>
        <Section title="Chips and badges">
          <Row label="chips">
            {(["neutral", "good", "warn", "bad", "info", "accent"] as const).map((t) => (
              <Chip key={t} tone={t} dot>
                {t}
              </Chip>
            ))}
          </Row>
          <Row label="badges">
            {(["default", "success", "warning", "danger", "info"] as const).map((v) => (
              <Badge key={v} variant={v}>
                {v}
              </Badge>
            ))}
          </Row>
          <Row label="task status">
            {["todo", "in_progress", "blocked", "done", "cancelled"].map((s) => (
              <TaskStatus key={s} status={s} />
            ))}
            <TaskStatus status="in_progress" onChange={() => {}} />
          </Row>
          <Row label="priority">
            {["low", "medium", "high", "urgent"].map((p) => (
              <PriorityDot key={p} priority={p} />
            ))}
            <DueLabel dueAtMs={now + 36 * 3_600_000} />
            <DueLabel dueAtMs={now - 3_600_000} />
            <DueLabel dueAtMs={now - 3 * 86_400_000} />
          </Row>
          <Row label="unread">
            <UnreadPill count={3} />
            <UnreadPill count={42} />
            <span className="text-xs text-ink-3">{formatListTime(now - 26 * 3_600_000, now)}</span>
          </Row>
          <Row label="initials">
            {[
              "Ada Lovelace",
              "grace_hopper",
              "x",
              "",
              "build-bot",
              "Marta Nowak",
              "Kenji Sato",
              "qa.team",
            ].map((n) => (
              <InitialsBadge key={n} name={n} />
            ))}
            <InitialsBadge name="Square Co" square size={36} />
          </Row>
        </Section>
        <Section title="Loaders and marks">
          <Row label="mascot">
            <MascotLoader size={32} />
            <MascotLoader size={44} />
            <MascotLoader size={96} />
            <Spinner />
          </Row>
          <Row label="brand">
            <BrandMark size={20} />
            <BrandMark size={28} />
            <BrandMark size={44} />
            <BrandMark size={64} iconOnly />
          </Row>
          <PageLoader size="md" />
        </Section>
        <Section title="List" sub="Boxed rows" flush>
          <List>
            {[
              [taskGlyph, "Ship the sign-in screen"],
              [channelGlyph, "general"],
              [docGlyph, "Release notes"],
            ].map(([glyph, name], i) => (
              <li key={i} className={LIST_ROW_CLASS + " mx-1"}>
                <span className="text-ink-3">{glyph}</span>
                <span className="flex-1 truncate text-sm text-ink">{name}</span>
                <UnreadPill count={i + 1} />
              </li>
            ))}
          </List>
        </Section>
        <Card title="Card" action={<button className={TEXT_BUTTON_CLASS}>Edit</button>}>
          <table className="w-full">
            <thead>
              <tr>
                <th className={TABLE_HEAD_CELL_CLASS}>Agent</th>
                <th className={TABLE_HEAD_CELL_CLASS}>Runs</th>
              </tr>
            </thead>
            <tbody className="text-sm text-ink-2">
              <tr>
                <td className="px-3.5 py-2">reviewer</td>
                <td className="px-3.5 py-2">12</td>
              </tr>
            </tbody>
          </table>
        </Card>
        <CodeBlock
          title="terminal"
          code={"export OVELA_TOKEN=<token>\novela-agent --harness codex"}
        />
        <EmptyState
          icon="inbox"
          title="Nothing to review"
          description="Reviews and mentions land here."
          size="lg"
        />
      </div>
      <Section title="Icons" sub={`${Object.keys(ICONS).length} glyphs`}>
        <div className="grid grid-cols-[repeat(auto-fill,minmax(88px,1fr))] gap-1">
          {(Object.keys(ICONS) as IconName[]).map((name) => (
            <div key={name} className="flex flex-col items-center gap-1 rounded-lg py-2 text-ink-2">
              <Icon name={name} size={20} />
              <span className="text-2xs text-ink-4">{name}</span>
            </div>
          ))}
        </div>
      </Section>
      <ErrorBoundary scope="preview">
        <Broken />
      </ErrorBoundary>
    </div>
  );
}

function Doc() {
  return (
    <div className="mx-auto max-w-3xl p-8">
      <div className="doc-prose">
        <h1>Release plan</h1>
        <p>
          The plan covers <strong>sign-in</strong>, the <a href="#x">UI kit</a> and the boot page.
          Inline <code>code</code> reads like this.
        </p>
        <h2>Steps</h2>
        <ul>
          <li>Design tokens</li>
          <li>Components</li>
        </ul>
        <ul data-type="taskList">
          <li data-checked="true">
            <label>
              <input type="checkbox" defaultChecked />
            </label>
            <div>Write the tokens</div>
          </li>
          <li data-checked="false">
            <label>
              <input type="checkbox" />
            </label>
            <div>Review the screens</div>
          </li>
        </ul>
        <blockquote>Ship it when it looks finished in both themes.</blockquote>
        <pre>
          <code>{"const theme = localStorage.getItem('ovela_theme');"}</code>
        </pre>
        <div className="doc-table-wrap">
          <table>
            <thead>
              <tr>
                <th>Part</th>
                <th>Owner</th>
              </tr>
            </thead>
            <tbody>
              <tr>
                <td>Tokens</td>
                <td>UI</td>
              </tr>
              <tr>
                <td>Clients</td>
                <td>Core</td>
              </tr>
            </tbody>
          </table>
        </div>
        <hr />
        <button type="button" className="doc-mermaid-view">
          <span className="doc-mermaid-hint">Edit diagram</span>
          <span className="text-sm text-ink-3">Draft → Review → Approved</span>
        </button>
        <pre className="doc-mermaid-source">
          <code>flowchart LR</code>
        </pre>
        <p className="doc-image doc-image-text">[image: a screenshot]</p>
      </div>
    </div>
  );
}

function Dialogs() {
  return (
    <>
      <Kit />
      <FormDialog
        title="New skill set"
        submitLabel="Create skill set"
        onCancel={() => {}}
        onSubmit={() => {}}
      >
        <div>
          <label className={FIELD_LABEL_CLASS} htmlFor="d-name">
            Name
          </label>
          <input id="d-name" className={INPUT_CLASS} placeholder="e.g. Tier 1 support" />
        </div>
        <p className="text-xs text-ink-3">
          Starts as a draft. Add skills and attach agents in the editor.
        </p>
      </FormDialog>
    </>
  );
}

function Confirm() {
  return (
    <>
      <Kit />
      <ConfirmDialog
        title="Delete space?"
        description="This will permanently delete this space, including all rooms, messages, documents, and member data. This action cannot be undone."
        confirmLabel="Continue"
        danger
        onCancel={() => {}}
        onConfirm={() => {}}
      />
    </>
  );
}

function Sheet() {
  return (
    <>
      <Kit />
      <SheetDialog title="Agent settings" onClose={() => {}}>
        <div className="p-6 pt-14">
          <PageHeader title="Agent settings" lede="Skills, mandate and runner." />
          <div className="mt-6">
            <EmptyState icon="bot" title="No agents yet" />
          </div>
        </div>
      </SheetDialog>
    </>
  );
}

function Phone() {
  return (
    <div>
      <MobileHeader
        lead="back"
        title="general"
        sub="12 members"
        avatar={<InitialsBadge name="general" size={32} square />}
        actions={
          <button type="button" className={HEADER_BUTTON_CLASS} aria-label="More">
            <Icon name="moreVertical" size={20} />
          </button>
        }
      />
      <div className="p-4">
        <Kit />
      </div>
    </div>
  );
}

const VIEWS: Record<string, () => ReactNode> = {
  kit: Kit,
  doc: Doc,
  dialog: Dialogs,
  confirm: Confirm,
  sheet: Sheet,
  phone: Phone,
};
const View = VIEWS[view] ?? Kit;

createRoot(document.getElementById("root")!).render(
  <ToastProvider>
    <View />
    {view === "kit" && <Toasts />}
  </ToastProvider>,
);
