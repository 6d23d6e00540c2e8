/** The Filters and Tags drop-downs of the Library's toolbar. */
import { Dropdown } from '../../components/Dropdown';
import { ChevronIcon } from '../../components/icons';
import { libraryText } from '../../texts/library';
import { filterGroups, tagList, tagsStillLoading, type FilterOption, type IdCounts } from './filterModel';

function buttonName(base: string, selected: number): string {
  return selected > 0 ? `${base}, ${selected}${libraryText.activeSuffix}` : base;
}

function toggled(set: ReadonlySet<number>, id: number): Set<number> {
  const next = new Set(set);
  if (!next.delete(id)) next.add(id);
  return next;
}

function OptionRows({
  options,
  selected,
  onToggle,
}: {
  options: FilterOption[];
  selected: ReadonlySet<number>;
  onToggle: (id: number) => void;
}) {
  return (
    <ul className="option-rows">
      {options.map((option) => (
        <li key={option.id}>
          <label>
            <input type="checkbox" checked={selected.has(option.id)} onChange={() => onToggle(option.id)} />
            <span className="option-label">{option.label}</span>
            <span className="option-count">{option.count}</span>
          </label>
        </li>
      ))}
    </ul>
  );
}

function PanelFooter({ note, disabled, onClear }: { note: string; disabled: boolean; onClear: () => void }) {
  return (
    <div className="panel-footer">
      <span className="muted">{note}</span>
      <button type="button" className="link-button" disabled={disabled} onClick={onClear}>
        {libraryText.clear}
      </button>
    </div>
  );
}

function Badge({ count }: { count: number }) {
  return count > 0 ? (
    <span className="count-badge" aria-hidden="true">
      {count}
    </span>
  ) : null;
}

export function FiltersDropdown({
  counts,
  categories,
  genres,
  onChange,
}: {
  counts: () => IdCounts;
  categories: ReadonlySet<number>;
  genres: ReadonlySet<number>;
  onChange: (next: { categories: ReadonlySet<number>; genres: ReadonlySet<number> }) => void;
}) {
  const selected = categories.size + genres.size;
  return (
    <Dropdown
      buttonLabel={buttonName(libraryText.filters, selected)}
      panelLabel={libraryText.filters}
      panelClassName="dropdown-panel filter-panel"
      buttonContent={
        <>
          {libraryText.filters}
          <Badge count={selected} />
          <ChevronIcon />
        </>
      }
    >
      {() => {
        const groups = filterGroups(counts(), libraryText.genreGroup);
        if (groups.length === 0) return <p className="muted">{libraryText.filtersLoading}</p>;
        return (
          <>
            {groups.map((group) => (
              <fieldset key={group.label} className="option-group">
                <legend>{group.label}</legend>
                <OptionRows
                  options={group.options}
                  selected={group.kind === 'genre' ? genres : categories}
                  onToggle={(id) =>
                    group.kind === 'genre'
                      ? onChange({ categories, genres: toggled(genres, id) })
                      : onChange({ categories: toggled(categories, id), genres })
                  }
                />
              </fieldset>
            ))}
            <PanelFooter
              note={libraryText.filtersNote}
              disabled={selected === 0}
              onClear={() => onChange({ categories: new Set(), genres: new Set() })}
            />
          </>
        );
      }}
    </Dropdown>
  );
}

export function TagsDropdown({
  counts,
  tagNames,
  tags,
  search,
  onSearch,
  onChange,
}: {
  counts: () => IdCounts;
  tagNames: ReadonlyMap<number, string>;
  tags: ReadonlySet<number>;
  search: string;
  onSearch: (text: string) => void;
  onChange: (tags: ReadonlySet<number>) => void;
}) {
  return (
    <Dropdown
      buttonLabel={buttonName(libraryText.tags, tags.size)}
      panelLabel={libraryText.tags}
      panelClassName="dropdown-panel tag-panel"
      buttonContent={
        <>
          {libraryText.tags}
          <Badge count={tags.size} />
          <ChevronIcon />
        </>
      }
    >
      {() => {
        const tagCounts = counts().tags;
        const list = tagList(tagCounts, tagNames, search);
        return (
          <>
            <input
              className="input"
              type="search"
              placeholder={libraryText.searchTags}
              aria-label={libraryText.searchTags}
              value={search}
              autoFocus
              onChange={(e) => onSearch(e.target.value)}
            />
            {list.length === 0 ? (
              <p className="muted">
                {tagsStillLoading(tagCounts, tagNames) ? libraryText.tagsLoading : libraryText.noMatchingTags}
              </p>
            ) : (
              <OptionRows options={list} selected={tags} onToggle={(id) => onChange(toggled(tags, id))} />
            )}
            <PanelFooter note={libraryText.tagsNote} disabled={tags.size === 0} onClear={() => onChange(new Set())} />
          </>
        );
      }}
    </Dropdown>
  );
}
