// The template editor's starting point: one of the space's skill sets, read
// with all its prompts at once and handed to the form as a whole. A failure
// leaves the form as it was.

import { useRef, useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import { useDashboardRooms } from "../core/DashboardProvider";
import { logger } from "../core/logger";
import { FIELD_LABEL_CLASS, INPUT_CLASS } from "../ui/styleClasses";
import { importSkillSet, type ImportedSet } from "./templateDrafts";

const TAG = "marketplace";

export function SkillSetImport({ onImport }: { onImport: (set: ImportedSet) => void }) {
  const { space } = useAuthState();
  const { roomsByKind } = useDashboardRooms();
  const [chosen, setChosen] = useState("");
  const [reading, setReading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const asked = useRef(0);
  const sets = roomsByKind.skill_set;
  if (sets.length === 0) return null;

  const choose = async (setId: string) => {
    setChosen(setId);
    setError(null);
    if (setId === "" || space === null) return;
    const ask = ++asked.current;
    setReading(true);
    try {
      const read = await importSkillSet(space, setId, roomsByKind.skill);
      if (ask === asked.current) onImport(read);
    } catch (e) {
      logger.warn(TAG, "Skill set import failed", e);
      if (ask === asked.current) setError("Couldn’t read that skill set’s prompts");
    } finally {
      if (ask === asked.current) setReading(false);
    }
  };

  return (
    <div className="rounded-xl border border-dashed border-line p-4">
      <label className="block">
        <span className={FIELD_LABEL_CLASS}>Start from one of your skill sets (optional)</span>
        <select
          className={INPUT_CLASS}
          value={chosen}
          disabled={reading}
          onChange={(e) => void choose(e.target.value)}
        >
          <option value="">Choose a skill set…</option>
          {sets.map((room) => (
            <option key={room.room_id} value={room.room_id}>
              {room.name || room.room_id}
            </option>
          ))}
        </select>
      </label>
      {reading && <p className="mt-2 text-xs text-ink-3">Reading its skills…</p>}
      {error !== null && (
        <p role="alert" className="mt-2 text-[13px] text-bad">
          {error}
        </p>
      )}
    </div>
  );
}
