/** The Library's toolbar: Mode, Installed, Filters, Tags, Sort, View and the shown count. */
import type { Ref } from 'react';
import { Dropdown } from '../../components/Dropdown';
import { ChevronIcon, CoversIcon, ListIcon } from '../../components/icons';
import { MenuList } from '../../components/Menu';
import { type SortOption } from '../../data/library/games';
import { SORT_OPTIONS, libraryText } from '../../texts/library';
import { FiltersDropdown, TagsDropdown } from './FilterDropdowns';
import type { IdCounts, InstalledChoice, ModeChoice } from './filterModel';
import { Segmented } from '../../components/Segmented';

export type ViewMode = 'list' | 'covers';

export interface ToolbarChoices {
  mode: ModeChoice;
  installed: InstalledChoice;
  categories: ReadonlySet<number>;
  genres: ReadonlySet<number>;
  tags: ReadonlySet<number>;
  tagSearch: string;
  sort: SortOption;
  view: ViewMode;
}

export interface ToolbarActions {
  setMode: (mode: ModeChoice) => void;
  setInstalled: (value: InstalledChoice) => void;
  setFilters: (next: { categories: ReadonlySet<number>; genres: ReadonlySet<number> }) => void;
  setTags: (tags: ReadonlySet<number>) => void;
  setTagSearch: (text: string) => void;
  setSort: (sort: SortOption) => void;
  setView: (view: ViewMode) => void;
}

const MODES = [
  { value: 'all', label: libraryText.modeAll },
  { value: 'multiplayer', label: libraryText.modeMultiplayer },
] as const;

const INSTALLED = [
  { value: 'all', label: libraryText.installedAll },
  { value: 'installed', label: libraryText.installedOnly },
  { value: 'not_installed', label: libraryText.notInstalled },
] as const;

const VIEWS = [
  { value: 'list', label: libraryText.viewList, icon: <ListIcon /> },
  { value: 'covers', label: libraryText.viewCovers, icon: <CoversIcon /> },
] as const;

function SortDropdown({ sort, onSort }: { sort: SortOption; onSort: (sort: SortOption) => void }) {
  const current = SORT_OPTIONS.find((o) => o.value === sort) ?? SORT_OPTIONS[0]!;
  return (
    <div className="segmented">
      <span className="caption" aria-hidden="true">
        {libraryText.sortCaption}
      </span>
      <Dropdown
        popup="menu"
        buttonLabel={libraryText.sortLabelPrefix + current.label}
        panelClassName="dropdown-panel menu"
        buttonContent={
          <>
            {current.label}
            <ChevronIcon />
          </>
        }
      >
        {(close) => (
          <MenuList
            label={libraryText.sortMenu}
            onClose={close}
            initialIndex={SORT_OPTIONS.indexOf(current)}
            items={SORT_OPTIONS.map((o) => ({
              key: o.value,
              label: o.label,
              checked: o.value === current.value,
              onSelect: () => onSort(o.value),
            }))}
          />
        )}
      </Dropdown>
    </div>
  );
}

export function LibraryToolbar({
  choices,
  actions,
  counts,
  tagNames,
  shownCount,
  totalCount,
  ref,
}: {
  choices: ToolbarChoices;
  actions: ToolbarActions;
  /** Worked out on first use: only the open Filters and Tags panels read them. */
  counts: () => IdCounts;
  tagNames: ReadonlyMap<number, string>;
  shownCount: number;
  totalCount: number;
  ref?: Ref<HTMLDivElement>;
}) {
  return (
    <div className="library-toolbar" ref={ref}>
      <Segmented caption={libraryText.modeCaption} value={choices.mode} options={MODES} onChange={actions.setMode} />
      <Segmented
        caption={libraryText.installedCaption}
        value={choices.installed}
        options={INSTALLED}
        onChange={actions.setInstalled}
      />
      <FiltersDropdown
        counts={counts}
        categories={choices.categories}
        genres={choices.genres}
        onChange={actions.setFilters}
      />
      <TagsDropdown
        counts={counts}
        tagNames={tagNames}
        tags={choices.tags}
        search={choices.tagSearch}
        onSearch={actions.setTagSearch}
        onChange={actions.setTags}
      />
      <SortDropdown sort={choices.sort} onSort={actions.setSort} />
      <Segmented caption={libraryText.viewCaption} value={choices.view} options={VIEWS} onChange={actions.setView} />
      <span className="library-count" role="status">
        {shownCount}
        {libraryText.countJoin}
        {totalCount}
      </span>
    </div>
  );
}
