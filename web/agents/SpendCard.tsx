// This month's spend of the managed agents and the monthly budget, which
// managers set or remove through `act`.

import { useState } from "react";
import {
  BRAND_BUTTON_CLASS,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { managedApi } from "./managedApi";
import type { ManagedOverview } from "./managedRecords";
import { budgetPercent, formatUsd } from "./managedRules";
import { Meter, StatTile } from "./Meter";
import { CARD_CLASS } from "./SettingsSection";
import { budgetInput, spendTone } from "./spendRules";
import type { ManagedState } from "./useManaged";

export interface SpendCardProps {
  data: ManagedOverview;
  act: ManagedState["act"];
}

export function SpendCard({ data, act }: SpendCardProps) {
  const { spent_usd: spent, budget_usd: budget } = data.spend;
  const [form, setForm] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const percent = budgetPercent(spent, budget);
  const amount = form === null ? null : budgetInput(form);

  const change = async (value: number | null, text: string) => {
    setBusy(true);
    const ok = await act(() => managedApi.setBudget(value), text);
    setBusy(false);
    if (ok) setForm(null);
  };

  const label =
    budget !== null
      ? `spent of ${formatUsd(budget)} this month`
      : "spent this month, no monthly cap";
  const action =
    data.can_manage && form === null ? (
      <button
        type="button"
        className={SECONDARY_BUTTON_CLASS}
        onClick={() => setForm(budget !== null ? String(budget) : "")}
      >
        Set budget
      </button>
    ) : undefined;

  return (
    <div data-card="spend">
      <StatTile value={formatUsd(spent)} label={label} action={action}>
        {percent !== null && (
          <div className="mt-3">
            <Meter pct={percent} tone={spendTone(percent)} label="Monthly budget used" thick />
            {percent >= 100 && (
              <p className="mt-2 text-xs text-bad">
                The budget is used up, so agents won't start new work until next month.
              </p>
            )}
          </div>
        )}
      </StatTile>
      {form !== null && (
        <form
          className={`${CARD_CLASS} mt-3 p-4`}
          onSubmit={(e) => {
            e.preventDefault();
            if (amount !== null && !busy) void change(amount, "Monthly budget saved");
          }}
        >
          <label className={FIELD_LABEL_CLASS} htmlFor="monthly-budget">
            Monthly budget (USD)
          </label>
          <input
            id="monthly-budget"
            className={INPUT_CLASS}
            type="number"
            min={1}
            step={1}
            value={form}
            onChange={(e) => setForm(e.target.value)}
          />
          <div className="mt-3 flex flex-wrap gap-2">
            <button type="submit" className={BRAND_BUTTON_CLASS} disabled={busy || amount === null}>
              Save
            </button>
            {budget !== null && (
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                disabled={busy}
                onClick={() => void change(null, "Monthly cap removed")}
              >
                No cap
              </button>
            )}
            <button
              type="button"
              className={TEXT_BUTTON_CLASS}
              disabled={busy}
              onClick={() => setForm(null)}
            >
              Cancel
            </button>
          </div>
        </form>
      )}
    </div>
  );
}
