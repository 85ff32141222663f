// The discussion beside a document: the room's comments, version notices and
// membership events, sixty at a time, live from the stream, with a composer
// whose pending comments give way to the server's copies.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import { hasContent } from "../core/attachmentRules";
import type { Entry } from "../core/entry";
import { logger } from "../core/logger";
import { extractMentions } from "../core/mentions";
import { listMessages } from "../core/roomMessages";
import { findPendingMatch, hasEntry, insertEntrySorted, isPendingIndex } from "../core/roomSync";
import { subscribeToRoom } from "../core/spaceStream";
import { isSystemEntry } from "../core/systemEntries";
import {
  docVersionNumber,
  findImplicitTarget,
  withImplicitTarget,
  type AgentLookup,
} from "../conversations/implicitTarget";
import { MembershipEventRow } from "../conversations/MembershipEventRow";
import { MessageComposer } from "../conversations/MessageComposer";
import { MessageLayoutContext, usePaneLayout } from "../conversations/MessageLayoutContext";
import { TypingLine, type SenderInfo } from "../conversations/MessageParts";
import { isGroupedWith } from "../conversations/messagePartsRules";
import { MessageRow } from "../conversations/MessageRow";
import { NoticeLine } from "../conversations/NoticeLine";
import { ROW_GAP_CLASSES } from "../conversations/rowRules";
import { UploadRoomContext } from "../conversations/UploadRoomContext";
import { EarlierMessagesButton, useOlderPageLoader } from "../conversations/useOlderPageLoader";
import { useOffsetCommit } from "../conversations/useOffsetCommit";
import { useSendMessage, type RecoveryTimers } from "../conversations/useSendMessage";
import { useTyping } from "../conversations/useTyping";
import { Icon } from "../ui/Icon";
import { PageLoader } from "../ui/MascotLoader";
import { cx } from "../ui/styleClasses";

export const DISCUSSION_PAGE = 60;
const NEWEST = Number.MAX_SAFE_INTEGER;

/** A pending comment's index: thousandths of the send time, far above any real index. */
const pendingIndex = (now: number) => Math.floor(now * 1000 + Math.random() * 1000);

export interface DocDiscussionPanelProps {
  room: string;
  me: string | null;
  lookup: (agentId: string) => SenderInfo | null;
  onOpenSteps?: (room: string) => void;
}

const isVersion = (e: Entry) => docVersionNumber(e) !== null;

export function DocDiscussionPanel({ room, me, lookup, onOpenSteps }: DocDiscussionPanelProps) {
  const { space } = useAuthState();
  const [entries, setEntries] = useState<Entry[]>([]);
  const entriesRef = useRef<Entry[]>([]);
  entriesRef.current = entries;
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState(false);
  const timers = useRef<RecoveryTimers>(new Map());
  const activeRoom = useRef<string | null>(room);
  activeRoom.current = room;
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const paneRef = useRef<HTMLDivElement | null>(null);
  const layout = usePaneLayout(paneRef);
  const commit = useOffsetCommit(room);
  const typing = useTyping(room);

  const toEnd = useCallback(() => {
    setTimeout(() => {
      if (scroller) scroller.scrollTop = scroller.scrollHeight;
    }, 50);
  }, [scroller]);
  const toEndRef = useRef(toEnd);
  toEndRef.current = toEnd;

  const older = useOlderPageLoader({
    space,
    room,
    messages: entries,
    setMessages: setEntries,
    pageSize: DISCUSSION_PAGE,
    container: scroller,
  });
  const { setHasMore } = older;

  useEffect(() => {
    if (!space) return;
    let current = true;
    setLoading(true);
    setError(false);
    setEntries([]);
    listMessages(space, room, { limit: DISCUSSION_PAGE, before_index: NEWEST }, { silent: true })
      .then((page) => {
        if (!current) return;
        const list = (Array.isArray(page.entries) ? (page.entries as Entry[]) : [])
          .filter((e) => typeof e?.global_index === "number")
          .sort((a, b) => a.global_index - b.global_index);
        setEntries(list);
        setHasMore(page.has_more === true && list.length > 0);
        const newest = list.at(-1);
        if (newest) commit(newest.global_index);
        toEndRef.current();
      })
      .catch((failure: unknown) => {
        if (!current) return;
        logger.warn("doc", "Failed to load the discussion:", failure);
        setError(true);
      })
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
  }, [space, room, commit, setHasMore]);

  useEffect(() => {
    const pending = timers.current;
    const subscription = subscribeToRoom(room, {
      onEntry: ({ entry }) => {
        const id = entry.payload?.message_id;
        if (typeof id === "string") {
          const timer = pending.get(id);
          if (timer) clearTimeout(timer);
          pending.delete(id);
        }
        setEntries((list) => {
          const twin = findPendingMatch(list, entry);
          if (twin !== -1) {
            const rest = list.filter((_, i) => i !== twin);
            return insertEntrySorted(rest, entry);
          }
          if (hasEntry(list, entry)) return list;
          return insertEntrySorted(list, entry);
        });
        if (!isPendingIndex(entry.global_index)) commit(entry.global_index);
        toEndRef.current();
      },
      onTyping: ({ agent_id, typing: on }) =>
        typing.setTypingAgents((list) =>
          on
            ? list.includes(agent_id)
              ? list
              : [...list, agent_id]
            : list.filter((a) => a !== agent_id),
        ),
    });
    return () => {
      subscription.unsubscribe();
      for (const timer of pending.values()) clearTimeout(timer);
      pending.clear();
    };
  }, [room, commit, typing.setTypingAgents]);

  const send = useSendMessage({
    space,
    room,
    agentId: me,
    setMessages: setEntries,
    messagesRef: entriesRef,
    pendingMessageTimeouts: timers,
    activeRoomRef: activeRoom,
    optimisticIndex: pendingIndex,
  });

  const agentLookup: AgentLookup = useCallback((id) => lookup(id), [lookup]);
  const target = useMemo(
    () => findImplicitTarget(entries, me, agentLookup),
    [entries, me, agentLookup],
  );
  const nameOf = (id: string) => (id === me ? "You" : (lookup(id)?.name ?? id));

  const shown = entries.filter((e) => isVersion(e) || isSystemEntry(e) || hasContent(e));
  const comments = shown.filter((e) => !isVersion(e) && !isSystemEntry(e));

  let previousComment: Entry | null = null;
  const rows = shown.map((e) => {
    if (isVersion(e))
      return (
        <div key={e.global_index} className={ROW_GAP_CLASSES.notice}>
          <NoticeLine timestamp={e.timestamp_ms} mark={<Icon name="history" size={12} />}>
            {e.sender === me ? "You" : (lookup(e.sender)?.name ?? e.sender)} saved v
            {docVersionNumber(e)}
          </NoticeLine>
        </div>
      );
    if (isSystemEntry(e))
      return (
        <div key={e.global_index} className={ROW_GAP_CLASSES.notice}>
          <MembershipEventRow msg={e} nameOf={nameOf} roomNoun="doc" />
        </div>
      );
    const grouped = isGroupedWith(e, previousComment);
    previousComment = e;
    const info = lookup(e.sender);
    return (
      <div
        key={e.global_index}
        className={
          layout === "phone" ? (grouped ? ROW_GAP_CLASSES.same : ROW_GAP_CLASSES.turn) : undefined
        }
        data-pending={isPendingIndex(e.global_index) ? "" : undefined}
      >
        <MessageRow
          msg={e}
          grouped={grouped}
          senderName={info?.name ?? e.sender}
          senderType={info?.agent_type ?? null}
          sending={e.sender === me && isPendingIndex(e.global_index)}
          own={e.sender === me}
          onOpenSteps={onOpenSteps}
        />
      </div>
    );
  });

  const uploadRoom = useMemo(() => ({ space: space ?? null, room }), [space, room]);

  return (
    <MessageLayoutContext.Provider value={layout}>
      <UploadRoomContext.Provider value={uploadRoom}>
        <div ref={paneRef} className="flex min-h-0 flex-1 flex-col">
          <div
            ref={setScroller}
            onScroll={older.onScroll}
            className="min-h-0 flex-1 overflow-y-auto pb-2"
          >
            {loading && entries.length === 0 ? (
              <PageLoader />
            ) : error ? (
              <p className="p-4 text-sm text-(--text-secondary)">
                The discussion didn't load. Reopen the doc to try again.
              </p>
            ) : (
              <>
                {(older.hasMore || comments.length > 0 || older.loadingOlder) && (
                  <EarlierMessagesButton
                    hasMore={older.hasMore}
                    loading={older.loadingOlder}
                    onLoad={() => void older.loadOlder()}
                    startLabel="Start of the discussion"
                  />
                )}
                {comments.length === 0 && (
                  <p className="p-4 text-sm text-(--text-secondary)">
                    No comments yet. Feedback, questions and decisions about this doc go here, and
                    agents in the room see them too.
                  </p>
                )}
                {rows}
              </>
            )}
          </div>
          <TypingLine
            ids={typing.typingAgents.filter((a) => a !== me)}
            getAgentInfo={(id) => lookup(id) ?? { name: id }}
            className={cx("px-3")}
          />
          <div className="border-t border-line p-2">
            <MessageComposer
              space={space}
              room={room}
              placeholder="Comment on this doc…"
              implicitTo={target ? (lookup(target)?.name ?? target) : null}
              onChange={typing.handleInputChange}
              onSend={async (text, files, extras) => {
                const mentions = withImplicitTarget(
                  extractMentions(text),
                  extras.implicit ? target : null,
                );
                typing.clear();
                const sent = await send(text, mentions, files);
                toEnd();
                return sent;
              }}
            />
          </div>
        </div>
      </UploadRoomContext.Provider>
    </MessageLayoutContext.Provider>
  );
}
