// The collections column's tree: a toggle per collection (and Unfiled) with
// its count and actions, and the documents nested under their parents.

import { memo, useRef, useState } from "react";
import { Link } from "react-router";
import { MENU_PANEL_CLASS, useDismissOnOutside } from "../dashboard/useDismissOnOutside";
import { Icon } from "../ui/Icon";
import { cx } from "../ui/styleClasses";
import type { DocCollection } from "./documentsApi";
import { docPath } from "./DocPageParts";
import { groupKey, nodeIndent } from "./docsScreenRules";
import type { DocTreeGroup, DocTreeNode } from "./docTree";

export interface DocsTreeProps {
  groups: readonly DocTreeGroup[];
  open: ReadonlySet<string>;
  toggle: (key: string) => void;
  current: string | null;
  canManage: (collection: DocCollection) => boolean;
  onNewDoc: (collection: DocCollection | null) => void;
  onRename: (collection: DocCollection) => void;
  onDelete: (collection: DocCollection) => void;
}

export function DocsTree({ groups, ...rest }: DocsTreeProps) {
  return (
    <nav aria-label="Documents" className="flex flex-col gap-1">
      {groups.map((group) => (
        <TreeGroup key={group.collection?.id ?? ""} group={group} {...rest} />
      ))}
    </nav>
  );
}

const TreeGroup = memo(function TreeGroup({
  group,
  open,
  toggle,
  canManage,
  onNewDoc,
  onRename,
  onDelete,
  current,
}: Omit<DocsTreeProps, "groups"> & { group: DocTreeGroup }) {
  const key = groupKey(group.collection?.id);
  const isOpen = open.has(key);
  const name = group.collection?.name ?? "Unfiled";
  const [menu, setMenu] = useState(false);
  const menuRef = useRef<HTMLDivElement | null>(null);
  useDismissOnOutside(menuRef, menu, () => setMenu(false));
  const collection = group.collection;
  return (
    <div data-tree-group={collection?.id ?? ""}>
      <div className="group flex items-center gap-1 rounded-md px-1 hover:bg-surface-2">
        <button
          type="button"
          aria-expanded={isOpen}
          onClick={() => toggle(key)}
          className="flex min-w-0 flex-1 items-center gap-1 py-1 text-left text-sm font-medium"
        >
          <Icon name={isOpen ? "chevronDown" : "chevronRight"} size={12} />
          <span className={cx("truncate", !collection && "italic")}>{name}</span>
        </button>
        <span className="text-xs text-(--text-tertiary) group-focus-within:hidden group-hover:hidden pointer-coarse:hidden">
          {group.count}
        </span>
        <span className="hidden items-center group-focus-within:flex group-hover:flex pointer-coarse:flex">
          <button
            type="button"
            aria-label={`New doc in ${name}`}
            title="New doc"
            className="rounded p-1 hover:bg-surface-3"
            onClick={() => onNewDoc(collection)}
          >
            <Icon name="plus" size={12} />
          </button>
          {collection && canManage(collection) && (
            <div ref={menuRef} className="relative">
              <button
                type="button"
                aria-label={`${name} actions`}
                aria-haspopup="menu"
                aria-expanded={menu}
                className="rounded p-1 hover:bg-surface-3"
                onClick={() => setMenu((m) => !m)}
              >
                <Icon name="more" size={12} />
              </button>
              {menu && (
                <div
                  role="menu"
                  className={cx(
                    MENU_PANEL_CLASS,
                    "absolute right-0 z-30 mt-1 flex w-44 flex-col p-1",
                  )}
                >
                  <button
                    type="button"
                    role="menuitem"
                    className="rounded-lg px-3 py-1.5 text-left text-sm hover:bg-surface-2"
                    onClick={() => {
                      setMenu(false);
                      onRename(collection);
                    }}
                  >
                    Rename
                  </button>
                  <button
                    type="button"
                    role="menuitem"
                    className="rounded-lg px-3 py-1.5 text-left text-sm text-bad hover:bg-surface-2"
                    onClick={() => {
                      setMenu(false);
                      onDelete(collection);
                    }}
                  >
                    Delete collection
                  </button>
                </div>
              )}
            </div>
          )}
        </span>
      </div>
      {isOpen &&
        (group.roots.length === 0 ? (
          <p className="py-1 pl-6 text-xs text-(--text-tertiary)">No pages yet</p>
        ) : (
          // Long groups out of view skip their layout until they scroll in.
          <ul className="[contain-intrinsic-size:auto_320px] [content-visibility:auto]">
            {group.roots.map((node) => (
              <TreeNode
                key={node.doc.id}
                node={node}
                depth={0}
                open={open}
                toggle={toggle}
                current={current}
              />
            ))}
          </ul>
        ))}
    </div>
  );
});

const TreeNode = memo(function TreeNode({
  node,
  depth,
  open,
  toggle,
  current,
}: {
  node: DocTreeNode;
  depth: number;
  open: ReadonlySet<string>;
  toggle: (key: string) => void;
  current: string | null;
}) {
  const { doc, children } = node;
  const isOpen = open.has(doc.id);
  const title = doc.title || "Untitled";
  const here = current === doc.id;
  return (
    <li>
      <div
        className={cx(
          "flex items-center gap-1 rounded-md pr-1 hover:bg-surface-2",
          here && "bg-surface-2",
        )}
        style={{ paddingLeft: nodeIndent(depth) }}
        data-tree-node={doc.id}
      >
        {children.length > 0 ? (
          <button
            type="button"
            aria-label={isOpen ? `Fold ${title}` : `Show pages in ${title}`}
            aria-expanded={isOpen}
            onClick={() => toggle(doc.id)}
            className="rounded p-0.5 hover:bg-surface-3"
          >
            <Icon name={isOpen ? "chevronDown" : "chevronRight"} size={12} />
          </button>
        ) : (
          <span className="w-4 shrink-0" />
        )}
        <Link
          to={docPath(doc.id)}
          aria-current={here ? "page" : undefined}
          className={cx("min-w-0 flex-1 truncate py-1 text-sm", here && "font-medium")}
        >
          {title}
        </Link>
        {doc.status === "in_review" && (
          <span title="In review" className="size-1.5 shrink-0 rounded-full bg-accent" />
        )}
        {doc.status === "approved" && (
          <span title="Approved" className="size-1.5 shrink-0 rounded-full bg-good" />
        )}
      </div>
      {isOpen && children.length > 0 && (
        <ul>
          {children.map((child) => (
            <TreeNode
              key={child.doc.id}
              node={child}
              depth={depth + 1}
              open={open}
              toggle={toggle}
              current={current}
            />
          ))}
        </ul>
      )}
    </li>
  );
});
