import { useEffect, useState, useSyncExternalStore } from "react";
import { EngineClient } from "../core/engineClient";
import {
  agentPhotosVersion,
  indexedAvatarOf,
  loadAgentPhoto,
  photoRetryEpoch,
  photoUrlOf,
  subscribeAgentPhotos,
} from "./agentPhotoStore";
import { avatarInitials, nameGradient } from "./avatarLook";
import type { Avatar } from "./avatarRecords";
import { MascotAvatar, avatarBoxStyle } from "./MascotAvatar";
import { cx } from "./styleClasses";

export { MascotAvatar } from "./MascotAvatar";

export interface PersonGlyphAvatarProps {
  name: string;
  size?: number;
  className?: string;
  outline?: string;
}

export function PersonGlyphAvatar({ name, size = 40, className, outline }: PersonGlyphAvatarProps) {
  return (
    <span
      aria-hidden="true"
      data-avatar-placeholder=""
      className={className}
      style={{ ...avatarBoxStyle(size, outline), background: nameGradient(name) }}
    >
      <svg width={size} height={size} viewBox="0 0 40 40" focusable="false">
        <g fill="white" fillOpacity="0.9">
          <circle cx="20" cy="15.5" r="7.5" />
          <path d="M6.5 40c0-8.2 6-13.5 13.5-13.5S33.5 31.8 33.5 40Z" />
        </g>
      </svg>
    </span>
  );
}

export interface InitialsAvatarProps {
  name: string;
  size?: number;
  className?: string;
}

export function InitialsAvatar({ name, size = 40, className }: InitialsAvatarProps) {
  return (
    <span
      aria-hidden="true"
      className={className}
      style={{
        ...avatarBoxStyle(size, undefined, Math.max(4, Math.round(0.28 * size))),
        alignItems: "center",
        justifyContent: "center",
        background: nameGradient(name),
        color: "#ffffff",
        fontWeight: 600,
        letterSpacing: "-0.02em",
        fontSize: Math.max(8, Math.round(0.38 * size)),
        lineHeight: 1,
      }}
    >
      {avatarInitials(name)}
    </span>
  );
}

export interface AgentAvatarProps {
  name: string;
  agentType?: string;
  agentId?: string;
  /** The photo record; null means none. Absent: the record the agent list holds for `agentId`. */
  avatar?: Avatar | null;
  size?: number;
  className?: string;
  animated?: boolean;
  working?: boolean;
  outline?: string;
}

/** The photo once it is loaded; else a person glyph for people and a mascot for agents. */
export function AgentAvatar({
  name,
  agentType,
  agentId,
  avatar,
  size = 40,
  className,
  animated,
  working = false,
  outline,
}: AgentAvatarProps) {
  useSyncExternalStore(subscribeAgentPhotos, agentPhotosVersion, agentPhotosVersion);
  const record =
    avatar !== undefined ? avatar : agentId ? (indexedAvatarOf(agentId) ?? null) : null;
  const hash = record?.hash;
  const epoch = photoRetryEpoch();
  const url = hash ? photoUrlOf(hash) : undefined;
  const [failedUrl, setFailedUrl] = useState<string | null>(null);

  useEffect(() => {
    if (!record || !agentId || photoUrlOf(record.hash)) return;
    const space = EngineClient.getSession().space;
    if (space) void loadAgentPhoto(space, agentId, record);
    // The record is compared by its hash; a new epoch means failed loads may be tried again.
  }, [hash, record?.mime, agentId, epoch]);

  if (url && url !== failedUrl) {
    return (
      <span aria-hidden="true" className={className} style={avatarBoxStyle(size, outline)}>
        <img
          src={url}
          alt=""
          draggable={false}
          data-avatar-photo=""
          data-working={working ? "" : undefined}
          onError={() => setFailedUrl(url)}
          className={cx("size-full object-cover", working && "motion-safe:animate-pulse")}
          style={{ background: "var(--bg-hover)" }}
        />
      </span>
    );
  }
  if (agentType === "user") {
    return <PersonGlyphAvatar name={name} size={size} className={className} outline={outline} />;
  }
  return (
    <MascotAvatar
      name={name}
      size={size}
      className={className}
      animated={animated}
      working={working}
      outline={outline}
    />
  );
}
