/**
 * The Library tab: its four states, the toolbar, the games as rows or covers, the context menu and the
 * game details. The unsaved choices live here, so they last as long as the tab's content does.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Placeholder } from '../../components/ArtTile';
import { RefreshIcon } from '../../components/icons';
import type { SortOption } from '../../data/library/games';
import type { GameEntry } from '../../data/types';
import { useWriteSetting } from '../../data/settings/writer';
import { detailsRequestStore, requestDetails } from '../../data/state/globals';
import { useStore } from '../../data/state/store';
import { libraryText } from '../../texts/library';
import { text } from '../../texts/page';
import { FriendsStrip } from '../group';
import { LibraryDetails, type DetailsChoice } from './LibraryDetails';
import { useSettingsQuery } from '../../data/settings/queries';
import { useHasAccountFeature } from '../../data/account/queries';
import { loungeStore } from '../../data/state/lounge';
import { GameContextMenu, type ContextMenuTarget } from '../../components/GameContextMenu';
import { CoverTile, GameRow } from './GameItems';
import type { InstalledChoice, LibraryFilters, ModeChoice } from './filterModel';
import { LibraryToolbar, type ViewMode } from './LibraryToolbar';
import { useLibraryRefresh } from '../../data/library/queries';
import { useStoreTagMap } from '../../data/library/storeInfo';
import { asSortOption, useLibraryView } from './useLibraryView';
import { useProgressiveCount } from '../../components/useProgressiveCount';
import { useSeenIds } from './useSeenIds';

const NO_IDS: ReadonlySet<number> = new Set();

function asInstalled(value: string | undefined): InstalledChoice {
  return value === 'installed' || value === 'not_installed' ? value : 'all';
}

function LoadingState() {
  return (
    <div className="library-loading" role="status" aria-busy="true" aria-label={libraryText.loadingLibrary}>
      {Array.from({ length: 6 }, (_, i) => (
        <Placeholder key={i} />
      ))}
    </div>
  );
}

function FailedState({ code }: { code: unknown }) {
  const refresh = useLibraryRefresh();
  return (
    <div className="card library-state">
      <p>{libraryText.loadFailed}</p>
      <p className="muted">{String(code)}</p>
      <button type="button" className="btn-secondary" onClick={() => refresh.mutate()}>
        <span className={refresh.isPending ? 'spin' : undefined} data-spinning={refresh.isPending}>
          <RefreshIcon />
        </span>
        {libraryText.tryAgain}
      </button>
    </div>
  );
}

function EmptyState() {
  const refresh = useLibraryRefresh();
  return (
    <div className="card library-state">
      <p>{libraryText.emptyLibrary}</p>
      <button type="button" className="btn-secondary" disabled={refresh.isPending} onClick={() => refresh.mutate()}>
        {refresh.isPending ? libraryText.refreshing : libraryText.refresh}
      </button>
    </div>
  );
}

function LibraryContent({ search }: { search: string }) {
  const settings = useSettingsQuery().data;
  const writeInstalled = useWriteSetting('library_installed_filter');
  const writeSort = useWriteSetting('library_sort');
  const writeView = useWriteSetting('library_view_mode');
  const installed = asInstalled(settings?.library_installed_filter);
  const sort = asSortOption(settings?.library_sort);
  const view: ViewMode = settings?.library_view_mode === 'covers' ? 'covers' : 'list';

  const [mode, setMode] = useState<ModeChoice>('all');
  const [categories, setCategories] = useState<ReadonlySet<number>>(NO_IDS);
  const [genres, setGenres] = useState<ReadonlySet<number>>(NO_IDS);
  const [tags, setTags] = useState<ReadonlySet<number>>(NO_IDS);
  const [tagSearch, setTagSearch] = useState('');
  const [menu, setMenu] = useState<ContextMenuTarget | null>(null);
  const [details, setDetails] = useState<DetailsChoice | null>(null);

  const filters = useMemo<LibraryFilters>(
    () => ({ installed, search, mode, categories, genres, tags }),
    [installed, search, mode, categories, genres, tags],
  );
  const model = useLibraryView(filters, sort);
  const tagNames = useStoreTagMap();
  const runningAppId = useStore(loungeStore, (s) => s.runningAppId);
  const hasLighting = useHasAccountFeature('lighting');
  const lightingOn = hasLighting && settings?.lighting_enabled === true;

  // A details request (the now-playing chip) opens a known game and is cleared either way.
  const requested = useStore(detailsRequestStore, (s) => s.detailsRequest);
  useEffect(() => {
    if (requested === null) return;
    if (model.games.some((g) => g.app_id === requested)) setDetails({ appId: requested, lighting: false });
    requestDetails(null);
  }, [requested, model.games]);

  const openDetails = useCallback((entry: GameEntry) => setDetails({ appId: entry.app_id, lighting: false }), []);
  const openMenu = useCallback(
    (entry: GameEntry, x: number, y: number) => setMenu({ appId: entry.app_id, x, y, installed: entry.installed }),
    [],
  );

  const mountedCount = useProgressiveCount(model.sorted.length);
  const mounted = useMemo(
    () => (model.sorted.length <= mountedCount ? model.sorted : model.sorted.slice(0, mountedCount)),
    [model.sorted, mountedCount],
  );
  // The shown entries in document order, with each one's place among the container's children.
  const shownMounted = useMemo(() => {
    const ids: number[] = [];
    const childAt: number[] = [];
    mounted.forEach((entry, i) => {
      if (!model.shownIds.has(entry.app_id)) return;
      ids.push(entry.app_id);
      childAt.push(i);
    });
    return { ids, childAt };
  }, [mounted, model.shownIds]);
  const itemsBox = useRef<HTMLDivElement>(null);
  const seen = useSeenIds(itemsBox, shownMounted.ids, shownMounted.childAt, view);

  const { list } = model;
  if (list.isLoading) return <LoadingState />;
  if (list.library.isError) return <FailedState code={list.library.error} />;
  if (model.games.length === 0) return <EmptyState />;

  const Item = view === 'covers' ? CoverTile : GameRow;
  return (
    <div className="library">
      <LibraryToolbar
        choices={{ mode, installed, categories, genres, tags, tagSearch, sort, view }}
        actions={{
          setMode,
          setInstalled: (value) => writeInstalled.write(value),
          setFilters: (next) => {
            setCategories(next.categories);
            setGenres(next.genres);
          },
          setTags,
          setTagSearch,
          setSort: (value: SortOption) => writeSort.write(value),
          setView: (value) => writeView.write(value),
        }}
        counts={model.counts}
        tagNames={tagNames}
        shownCount={model.shown.length}
        totalCount={model.games.length}
      />
      <div className="library-scroll">
        {search.trim() === '' && <FriendsStrip />}
        {model.shown.length === 0 && <p className="muted">{libraryText.noMatches}</p>}
        <div
          ref={itemsBox}
          className={view === 'covers' ? 'cover-grid' : 'game-list'}
          hidden={model.shown.length === 0}
        >
          {mounted.map((entry) => (
            <Item
              key={entry.app_id}
              entry={entry}
              facts={model.facts.get(entry.app_id)!}
              isRunning={entry.app_id === runningAppId}
              hidden={!model.shownIds.has(entry.app_id)}
              seen={seen.has(entry.app_id)}
              onOpen={openDetails}
              onMenu={openMenu}
            />
          ))}
        </div>
      </div>
      {menu !== null && (
        <GameContextMenu
          target={menu}
          onClose={() => setMenu(null)}
          onLighting={lightingOn ? () => setDetails({ appId: menu.appId, lighting: true }) : undefined}
          canUninstall={menu.installed && menu.appId !== runningAppId}
        />
      )}
      <LibraryDetails choice={details} games={model.games} facts={model.facts} onClose={() => setDetails(null)} />
    </div>
  );
}

export function LibraryScreen({ search }: { search: string }) {
  return (
    <div role="tabpanel" aria-label={text.tabLibrary} data-tab="library" className="library-panel">
      <LibraryContent search={search} />
    </div>
  );
}
