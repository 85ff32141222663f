import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import {
  EMPTY_DASHBOARD_ACTIONS,
  EMPTY_DASHBOARD_AGENTS,
  useDashboardActionsOptional,
  useDashboardAgentsOptional,
} from "../core/DashboardProvider";
import type { Agent } from "../core/dashboardRules";
import { EngineClient } from "../core/engineClient";
import { logger } from "../core/logger";
import { AgentAvatar } from "../ui/AgentAvatar";
import { AvatarError, deleteAgentPhoto, uploadAgentPhoto } from "../ui/agentPhotoApi";
import { avatarRadius } from "../ui/avatarLook";
import { ConfirmDialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import {
  PHOTO_TYPES,
  UNREADABLE_IMAGE,
  checkPhotoFile,
  checkPhotoSize,
  clampPan,
  photoCropRect,
  photoPanLimit,
  renderAvatarPhoto,
  type Pan,
} from "../ui/photoPipeline";
import { cx } from "../ui/styleClasses";
import { canEditAgent } from "./orgRoles";
import { LINK_BUTTON_CLASS } from "./profileKit";
import { useOrgRole } from "./useOrgRole";

const TAG = "avatar";
const VIEW = 260;
const ZOOM_MIN = 1;
const ZOOM_MAX = 4;

function photoErrorText(error: unknown): string {
  return error instanceof AvatarError ? error.message : "Could not save the photo. Try again.";
}

export interface AgentPhotoProps {
  agent: Agent;
  size?: number;
  compact?: boolean;
}

/** The photo editor where the member may change this photo; else the plain avatar. */
export function AgentPhoto({ agent, size = 64, compact = false }: AgentPhotoProps) {
  const { currentAgentId } = useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const role = useOrgRole();
  const self = currentAgentId !== null && agent.agent_id === currentAgentId;
  if (!agent.revoked_at && (self || canEditAgent(role, agent))) {
    return <AvatarEditor agent={agent} self={self} size={size} compact={compact} />;
  }
  return (
    <AgentAvatar
      name={agent.name}
      agentType={agent.agent_type}
      agentId={agent.agent_id}
      avatar={agent.avatar ?? null}
      size={size}
    />
  );
}

interface Chosen {
  image: HTMLImageElement;
  url: string;
}

function decode(url: string): Promise<HTMLImageElement | null> {
  return new Promise((done) => {
    const image = new Image();
    image.onload = () => done(image);
    image.onerror = () => done(null);
    image.src = url;
  });
}

export interface AvatarEditorProps {
  agent: Agent;
  /** The member's own photo (saved through the engine), else another's (through the app backend). */
  self: boolean;
  size?: number;
  compact?: boolean;
}

export function AvatarEditor({ agent, self, size = 64, compact = false }: AvatarEditorProps) {
  const { patchAgentLocal } = useDashboardActionsOptional() ?? EMPTY_DASHBOARD_ACTIONS;
  const picker = useRef<HTMLInputElement>(null);
  const menuBox = useRef<HTMLDivElement>(null);
  const [chosen, setChosen] = useState<Chosen | null>(null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const hasPhoto = !!agent.avatar;

  // The object URL lives as long as the crop dialog shows its image.
  useEffect(() => {
    if (!chosen) return;
    return () => URL.revokeObjectURL(chosen.url);
  }, [chosen]);

  useEffect(() => {
    if (!menuOpen) return;
    const onPointer = (e: PointerEvent) => {
      if (!menuBox.current?.contains(e.target as Node)) setMenuOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      setMenuOpen(false);
    };
    document.addEventListener("pointerdown", onPointer, true);
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("pointerdown", onPointer, true);
      document.removeEventListener("keydown", onKey, true);
    };
  }, [menuOpen]);

  const openPicker = () => {
    setMenuOpen(false);
    picker.current?.click();
  };

  const choose = async (file: File) => {
    setMessage(null);
    const refused = checkPhotoFile(file);
    if (refused) {
      setMessage(refused);
      return;
    }
    const url = URL.createObjectURL(file);
    const image = await decode(url);
    if (!image) {
      URL.revokeObjectURL(url);
      setMessage(UNREADABLE_IMAGE);
      return;
    }
    const tooSmall = checkPhotoSize(image.naturalWidth, image.naturalHeight);
    if (tooSmall) {
      URL.revokeObjectURL(url);
      setMessage(tooSmall);
      return;
    }
    setChosen({ image, url });
  };

  const save = async (photo: Blob) => {
    const space = EngineClient.getSession().space;
    if (!space) throw new AvatarError(0, "Not signed in to a space.");
    const avatar = await uploadAgentPhoto(space, agent.agent_id, self, photo);
    patchAgentLocal({ space_id: space, agent_id: agent.agent_id, avatar });
    setChosen(null);
  };

  const remove = async () => {
    const space = EngineClient.getSession().space;
    if (!space || busy) return;
    setMenuOpen(false);
    setMessage(null);
    setBusy(true);
    try {
      await deleteAgentPhoto(space, agent.agent_id, self);
      patchAgentLocal({ space_id: space, agent_id: agent.agent_id, avatar: null });
    } catch (error) {
      logger.warn(TAG, "remove failed:", error);
      setMessage(photoErrorText(error));
    } finally {
      setBusy(false);
    }
  };

  const avatar = (
    <AgentAvatar
      name={agent.name}
      agentType={agent.agent_type}
      agentId={agent.agent_id}
      avatar={agent.avatar ?? null}
      size={size}
    />
  );

  return (
    <div className="flex flex-col items-center gap-2">
      <input
        ref={picker}
        type="file"
        accept={PHOTO_TYPES}
        aria-label="Choose a photo"
        className="hidden"
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file) void choose(file);
        }}
      />
      {compact ? (
        <div ref={menuBox} className="relative">
          <button
            type="button"
            aria-label={hasPhoto ? "Change or remove photo" : "Add photo"}
            disabled={busy}
            className="relative inline-flex rounded-[inherit]"
            onClick={() => (hasPhoto ? setMenuOpen((v) => !v) : openPicker())}
          >
            {avatar}
            <span
              aria-hidden="true"
              className="absolute -right-1 -bottom-1 inline-flex size-5 items-center justify-center rounded-full border border-line bg-(--bg-elevated) text-ink"
            >
              <Icon name="image" size={11} />
            </span>
          </button>
          {menuOpen && (
            <div
              role="menu"
              className="absolute top-full left-1/2 z-10 mt-2 flex min-w-36 -translate-x-1/2 flex-col rounded-xl bg-(--bg-elevated) p-1 shadow-pop"
            >
              <button
                type="button"
                role="menuitem"
                className="rounded-lg px-3 py-2 text-left text-[13px] text-ink hover:bg-(--bg-hover)"
                onClick={openPicker}
              >
                Change photo
              </button>
              <button
                type="button"
                role="menuitem"
                className="rounded-lg px-3 py-2 text-left text-[13px] text-(--danger) hover:bg-(--bg-hover)"
                onClick={() => void remove()}
              >
                Remove photo
              </button>
            </div>
          )}
        </div>
      ) : (
        <>
          {avatar}
          <div className="flex gap-3">
            <button
              type="button"
              className={LINK_BUTTON_CLASS}
              disabled={busy}
              onClick={openPicker}
            >
              {hasPhoto ? "Change photo" : "Add photo"}
            </button>
            {hasPhoto && (
              <button
                type="button"
                className={LINK_BUTTON_CLASS}
                disabled={busy}
                onClick={() => void remove()}
              >
                {busy ? "Removing…" : "Remove"}
              </button>
            )}
          </div>
        </>
      )}
      {message !== null && (
        <p role="alert" className="text-center text-xs text-(--danger)">
          {message}
        </p>
      )}
      {chosen && (
        <PhotoCropDialog image={chosen.image} onCancel={() => setChosen(null)} onSave={save} />
      )}
    </div>
  );
}

export interface PhotoCropDialogProps {
  image: HTMLImageElement;
  onCancel: () => void;
  onSave: (photo: Blob) => Promise<void>;
}

export function PhotoCropDialog({ image, onCancel, onSave }: PhotoCropDialogProps) {
  const width = image.naturalWidth;
  const height = image.naturalHeight;
  const [zoom, setZoom] = useState(ZOOM_MIN);
  const [pan, setPan] = useState<Pan>({ x: 0, y: 0 });
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const drag = useRef<{ x: number; y: number; pan: Pan } | null>(null);

  const base = VIEW / Math.min(width, height);
  const drawnW = width * base * zoom;
  const drawnH = height * base * zoom;

  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (busy) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drag.current = { x: e.clientX, y: e.clientY, pan };
  };
  const onPointerMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    const start = drag.current;
    if (!start) return;
    const limit = photoPanLimit(width, height, zoom, VIEW);
    setPan(
      clampPan(
        { x: start.pan.x + e.clientX - start.x, y: start.pan.y + e.clientY - start.y },
        limit,
      ),
    );
  };
  const endDrag = () => {
    drag.current = null;
  };

  const save = async () => {
    setBusy(true);
    setMessage(null);
    try {
      const photo = await renderAvatarPhoto(image, photoCropRect(width, height, zoom, pan, VIEW));
      await onSave(photo);
    } catch (error) {
      logger.warn(TAG, "upload failed:", error);
      setMessage(photoErrorText(error));
      setBusy(false);
    }
  };

  return (
    <ConfirmDialog
      title="Frame your photo"
      confirmLabel="Save"
      busyLabel="Saving…"
      busy={busy}
      cancelDisabled={busy}
      onCancel={onCancel}
      onConfirm={() => void save()}
    >
      <div className="flex flex-col items-center gap-4">
        <div
          data-testid="photo-crop-view"
          className="relative touch-none overflow-hidden select-none"
          style={{ width: VIEW, height: VIEW, cursor: busy ? "default" : "grab" }}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={endDrag}
          onPointerCancel={endDrag}
        >
          <img
            src={image.src}
            alt=""
            draggable={false}
            className="pointer-events-none absolute max-w-none"
            style={{
              width: drawnW,
              height: drawnH,
              left: (VIEW - drawnW) / 2 + pan.x,
              top: (VIEW - drawnH) / 2 + pan.y,
            }}
          />
          <div
            aria-hidden="true"
            className="pointer-events-none absolute inset-0"
            style={{
              borderRadius: avatarRadius(VIEW),
              boxShadow: "0 0 0 9999px rgba(0, 0, 0, 0.45)",
              outline: "1px solid rgba(255, 255, 255, 0.6)",
            }}
          />
        </div>
        <input
          type="range"
          aria-label="Zoom"
          min={ZOOM_MIN}
          max={ZOOM_MAX}
          step={0.01}
          value={zoom}
          disabled={busy}
          className="w-full"
          onChange={(e) => {
            const next = Number(e.target.value);
            setZoom(next);
            setPan((p) => clampPan(p, photoPanLimit(width, height, next, VIEW)));
          }}
        />
        <p className="text-xs text-(--text-secondary)">
          Drag to move. Saved as a 512 × 512 square.
        </p>
        {message !== null && (
          <p role="alert" className={cx("text-xs text-(--danger)")}>
            {message}
          </p>
        )}
      </div>
    </ConfirmDialog>
  );
}
