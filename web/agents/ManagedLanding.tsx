// The page shown in place of the managed-agent area when the server does not
// offer managed agents: what they do, and an early-access request that the
// member sends and may later update.

import { useEffect, useRef, useState, type ReactNode } from "react";
import { Icon, type IconName } from "../ui/Icon";
import { Spinner } from "../ui/Spinner";
import {
  BRAND_BUTTON_CLASS,
  cx,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { useToast } from "../ui/ToastProvider";
import { managedApi } from "./managedApi";
import type { EarlyAccessSignup } from "./managedRecords";
import {
  checkEarlyAccessForm,
  EARLY_ACCESS_TASKS,
  WEEKLY_VOLUMES,
  type EarlyAccessForm,
} from "./managedRules";
import { CARD_CLASS } from "./SettingsSection";

/** Not read yet (undefined), none (null), or the stored request. */
type Stored = EarlyAccessSignup | null | undefined;

const STEPS = [
  [
    "Mention it in a channel",
    "Ask like you would ask a teammate, with the issue or the failing run.",
  ],
  [
    "It works in a sandbox",
    "A fresh copy of your repo: it reproduces, changes the code, runs the tests.",
  ],
  [
    "You review the pull request",
    "It opens a PR and reports back in the channel. It never merges.",
  ],
] as const;

const JOBS = [
  [
    "Fix a bug from an issue",
    "“@fixer look at #482, checkout fails on empty carts.” It reproduces, fixes, and opens a PR.",
  ],
  [
    "Triage a red CI run",
    "It reads the failing job, finds the cause, and either fixes it or tells the channel why.",
  ],
  [
    "Keep dependencies current",
    "It bumps a dependency, runs the tests, and opens a PR you can review.",
  ],
] as const;

const BADGES: [IconName, string][] = [
  ["lock", "Never merges"],
  ["cloud", "Nothing to host"],
  ["card", "Monthly budget cap"],
];

export function ManagedLanding() {
  const [stored, setStored] = useState<Stored>(undefined);
  const [formOpen, setFormOpen] = useState(false);

  useEffect(() => {
    let current = true;
    void managedApi.track("managed_landing_view");
    managedApi.earlyAccess().then(
      (signup) => current && setStored(signup),
      () => current && setStored(null),
    );
    return () => {
      current = false;
    };
  }, []);

  let heroAction: ReactNode = null;
  if (stored === undefined) heroAction = <Spinner />;
  else if (formOpen) heroAction = null;
  else if (stored) {
    heroAction = (
      <div className="rounded-xl bg-good-wash p-4" data-landing="on-list">
        <p className="font-semibold text-good">You're on the list</p>
        <p className="mt-1 text-sm text-ink-2">We'll reach out when it's ready.</p>
        <button
          type="button"
          className={cx(SECONDARY_BUTTON_CLASS, "mt-3")}
          onClick={() => setFormOpen(true)}
        >
          Update your request
        </button>
      </div>
    );
  } else {
    heroAction = (
      <button
        type="button"
        className={BRAND_BUTTON_CLASS}
        onClick={() => {
          void managedApi.track("managed_cta_click");
          setFormOpen(true);
        }}
      >
        Get early access <Icon name="arrowRight" size={14} />
      </button>
    );
  }

  return (
    <div className="mx-auto max-w-4xl px-6 py-8" data-managed-landing="">
      <div className="grid gap-8 md:grid-cols-2">
        <div>
          <span className="inline-flex items-center gap-2 rounded-full bg-accent-wash px-3 py-1 text-xs text-accent">
            <span className="size-2 animate-pulse rounded-full bg-accent" />
            Early access · Not available yet
          </span>
          <h1 className="mt-4 text-2xl font-semibold text-ink">
            Agents that work on your GitHub repos
          </h1>
          <p className="mt-3 text-sm text-ink-2">
            Mention a managed agent in a channel and it picks up the task in its own sandbox: fixes
            the bug, triages the failing build, or updates the dependency, then opens a pull request
            for you to review. Ovela runs it, so there is nothing for you to host.
          </p>
          <div className="mt-5">{heroAction}</div>
          <ul className="mt-5 flex flex-wrap gap-2">
            {BADGES.map(([icon, text]) => (
              <li
                key={text}
                className="inline-flex items-center gap-1.5 rounded-full bg-surface-2 px-3 py-1 text-xs text-ink-2"
              >
                <Icon name={icon} size={12} /> {text}
              </li>
            ))}
          </ul>
        </div>
        <MockConversation />
      </div>
      <h2 className="mt-10 text-lg font-semibold text-ink">How it works</h2>
      <div className="mt-3 grid gap-3 md:grid-cols-3">
        {STEPS.map(([title, text], i) => (
          <div key={title} className={cx(CARD_CLASS, "p-4")}>
            <p className="text-xs text-ink-3">Step {i + 1}</p>
            <p className="mt-1 font-medium text-ink">{title}</p>
            <p className="mt-1 text-sm text-ink-2">{text}</p>
          </div>
        ))}
      </div>
      <h2 className="mt-10 text-lg font-semibold text-ink">What you can hand it</h2>
      <div className="mt-3 grid gap-3 md:grid-cols-3">
        {JOBS.map(([title, text]) => (
          <div key={title} className={cx(CARD_CLASS, "p-4")}>
            <p className="font-medium text-ink">{title}</p>
            <p className="mt-1 text-sm text-ink-2">{text}</p>
          </div>
        ))}
      </div>
      {formOpen && stored !== undefined && (
        <RequestForm
          stored={stored}
          onClose={() => setFormOpen(false)}
          onSent={(signup) => {
            setStored(signup);
            setFormOpen(false);
          }}
        />
      )}
    </div>
  );
}

function MockConversation() {
  return (
    <div aria-hidden="true" className={cx(CARD_CLASS, "p-4 text-sm")}>
      <div className="flex items-center justify-between border-b border-line pb-2">
        <span className="font-semibold text-ink">#checkout</span>
        <span className="inline-flex items-center gap-1.5 text-xs text-ink-3">
          <span className="size-2 animate-pulse rounded-full bg-good" /> fixer is working
        </span>
      </div>
      <div className="mt-3 flex gap-2">
        <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-surface-3 text-xs">
          M
        </span>
        <p className="text-ink-2">
          <span className="block text-xs font-medium text-ink">Maya</span>
          <span className="text-accent">@fixer</span> checkout fails on empty carts, see #482
        </p>
      </div>
      <div className="mt-3 flex gap-2">
        <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-accent-wash text-xs">
          ⚙
        </span>
        <div className="min-w-0">
          <span className="text-xs font-medium text-ink">
            fixer <span className="ml-1 rounded bg-surface-2 px-1 text-[10px]">managed</span>
          </span>
          <p className="text-ink-2">
            Reproduced on main: the total divides by the item count. Fixed it and added a test.
          </p>
          <div className="mt-2 flex items-center justify-between rounded-lg border border-line p-2 text-xs">
            <span>
              <span className="block font-medium text-ink">
                Handle empty carts in the checkout total
              </span>
              #483 · <span className="text-good">+12</span> <span className="text-bad">−3</span> ·
              tests pass
            </span>
            <span className="rounded-full bg-surface-2 px-2 py-0.5">Open</span>
          </div>
        </div>
      </div>
    </div>
  );
}

function RequestForm({
  stored,
  onClose,
  onSent,
}: {
  stored: EarlyAccessSignup | null;
  onClose: () => void;
  onSent: (signup: EarlyAccessSignup | null) => void;
}) {
  const { showToast } = useToast();
  const box = useRef<HTMLFormElement>(null);
  const [form, setForm] = useState<EarlyAccessForm>(() => ({
    repos: stored?.repos ?? "",
    tasks: stored?.tasks ?? [],
    weeklyVolume: stored?.weekly_volume ?? "",
    price: stored?.price_usd_month != null ? String(stored.price_usd_month) : "",
    note: stored?.note ?? "",
  }));
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    box.current?.scrollIntoView({ behavior: "smooth", block: "start" });
    return () => {
      alive.current = false;
    };
  }, []);

  const send = async () => {
    const checked = checkEarlyAccessForm(form);
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    setError(null);
    setSending(true);
    try {
      const signup = await managedApi.requestEarlyAccess(checked.body);
      if (!alive.current) return;
      showToast("Thanks, you're on the list", "success");
      onSent(signup ?? checked.body);
    } catch (e) {
      if (!alive.current) return;
      setError((e instanceof Error && e.message) || "Something went wrong");
      setSending(false);
    }
  };

  const toggleTask = (id: string) =>
    setForm((f) => ({
      ...f,
      tasks: f.tasks.includes(id) ? f.tasks.filter((t) => t !== id) : [...f.tasks, id],
    }));

  return (
    <form
      ref={box}
      className={cx(CARD_CLASS, "mt-10 space-y-4 p-5")}
      data-landing="form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!sending) void send();
      }}
    >
      <div>
        <h2 className="text-lg font-semibold text-ink">Request early access</h2>
        <p className="text-sm text-ink-2">
          A minute of your time helps us build the right thing first.
        </p>
      </div>
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="ea-repos">
          Which repos or GitHub org should agents work on?
        </label>
        <input
          id="ea-repos"
          className={INPUT_CLASS}
          placeholder="acme/api, acme/web, or just acme"
          value={form.repos}
          onChange={(e) => setForm((f) => ({ ...f, repos: e.target.value }))}
        />
      </div>
      <fieldset>
        <legend className={FIELD_LABEL_CLASS}>What should they do?</legend>
        <div className="flex flex-wrap gap-2">
          {EARLY_ACCESS_TASKS.map((task) => (
            <Chip
              key={task.id}
              type="checkbox"
              checked={form.tasks.includes(task.id)}
              onChange={() => toggleTask(task.id)}
            >
              {task.label}
            </Chip>
          ))}
        </div>
      </fieldset>
      <fieldset>
        <legend className={FIELD_LABEL_CLASS}>How many tasks a week, roughly?</legend>
        <div className="flex flex-wrap gap-2">
          {WEEKLY_VOLUMES.map((volume) => (
            <Chip
              key={volume}
              type="radio"
              checked={form.weeklyVolume === volume}
              onChange={() => setForm((f) => ({ ...f, weeklyVolume: volume }))}
            >
              {volume}
            </Chip>
          ))}
        </div>
      </fieldset>
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="ea-price">
          What would you pay per month? (optional, USD)
        </label>
        <div className="flex items-center gap-2">
          <span className="text-ink-3">$</span>
          <input
            id="ea-price"
            className={INPUT_CLASS}
            inputMode="numeric"
            placeholder="e.g. 100"
            value={form.price}
            onChange={(e) => setForm((f) => ({ ...f, price: e.target.value }))}
          />
        </div>
      </div>
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="ea-note">
          Anything else? (optional)
        </label>
        <textarea
          id="ea-note"
          className={INPUT_CLASS}
          rows={2}
          value={form.note}
          onChange={(e) => setForm((f) => ({ ...f, note: e.target.value }))}
        />
      </div>
      {error && <p className="text-sm text-bad">{error}</p>}
      <div className="flex gap-2">
        <button type="submit" className={BRAND_BUTTON_CLASS} disabled={sending}>
          {sending ? "Sending…" : stored ? "Update request" : "Request early access"}
        </button>
        <button type="button" className={TEXT_BUTTON_CLASS} disabled={sending} onClick={onClose}>
          Cancel
        </button>
      </div>
    </form>
  );
}

function Chip({
  type,
  checked,
  onChange,
  children,
}: {
  type: "checkbox" | "radio";
  checked: boolean;
  onChange: () => void;
  children: ReactNode;
}) {
  return (
    <label
      className={cx(
        "cursor-pointer rounded-full border px-3 py-1 text-xs",
        checked ? "border-accent bg-accent-wash text-ink" : "border-line text-ink-2",
      )}
    >
      <input type={type} className="sr-only" checked={checked} onChange={onChange} />
      {children}
    </label>
  );
}
