/**
 * The Library with its games: the toolbar, the games as rows or covers, the context menu and the game
 * details. The unsaved choices live here, so they last as long as the tab's content does.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useMeasuredSize } from '../../components/useMeasuredSize';
import type { SortOption } from '../../data/library/games';
import type { GameEntry } from '../../data/library/types';
import { useWriteSetting } from '../../data/settings/writer';
import { detailsRequestStore, requestDetails } from '../../data/state/globals';
import { useStore } from '../../data/state/store';
import { libraryText } from '../../texts/library';
import { FriendsStrip } from '../group';
import { LibraryDetails, type DetailsChoice } from './LibraryDetails';
import { useSettingsQuery } from '../../data/settings/queries';
import { useHasAccountFeature } from '../../data/account/queries';
import { loungeStore } from '../../data/state/lounge';
import { GameContextMenu, type ContextMenuTarget } from '../../components/GameContextMenu';
import { GameWindow, type GameWindowHandle } from './GameWindow';
import type { InstalledChoice, LibraryFilters, ModeChoice } from './filterModel';
import { LibraryToolbar, type ViewMode } from './LibraryToolbar';
import { useStoreTagMap } from '../../data/library/storeInfo';
import { asSortOption, useLibraryView } from './useLibraryView';

const NO_IDS: ReadonlySet<number> = new Set();
const UNMEASURED = { width: 0, height: 0 };

function asInstalled(value: string | undefined): InstalledChoice {
  return value === 'installed' || value === 'not_installed' ? value : 'all';
}

/** The loaded Library: shown once the game list has arrived and holds at least one game. */
export function LibraryView({ search }: { search: string }) {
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
  // What the user chose to see and in what order: a new choice shows the list from its top, while new data
  // under the same choice keeps the place.
  const order = useMemo(
    () => JSON.stringify([view, sort, installed, search, mode, [...categories], [...genres], [...tags]]),
    [view, sort, installed, search, mode, categories, genres, tags],
  );
  const tagNames = useStoreTagMap();
  const runningAppId = useStore(loungeStore, (s) => s.runningAppId);
  const hasLighting = useHasAccountFeature('lighting');
  const lightingOn = hasLighting && settings?.lighting_enabled === true;

  // The sticky toolbar wraps on narrow windows; the list scrolls under it.
  const toolbar = useRef<HTMLDivElement>(null);
  const coveredTop = useMeasuredSize(toolbar, UNMEASURED).height;
  const gameWindow = useRef<GameWindowHandle>(null);
  const fromList = useRef(false);

  // A details request (the now-playing chip) opens a known game and is cleared either way.
  const requested = useStore(detailsRequestStore, (s) => s.detailsRequest);
  useEffect(() => {
    if (requested === null) return;
    if (model.games.some((g) => g.app_id === requested)) setDetails({ appId: requested, lighting: false });
    requestDetails(null);
  }, [requested, model.games]);

  const openDetails = useCallback((entry: GameEntry) => {
    fromList.current = true;
    setDetails({ appId: entry.app_id, lighting: false });
  }, []);
  const openMenu = useCallback(
    (entry: GameEntry, x: number, y: number) => setMenu({ appId: entry.app_id, x, y, installed: entry.installed }),
    [],
  );

  // Closing the details puts the focus back on the game's entry, scrolled back into the window if the
  // list moved meanwhile; a dialog the now-playing chip opened leaves the focus where it was.
  const closeDetails = () => {
    const closed = details;
    setDetails(null);
    if (closed !== null && fromList.current) gameWindow.current?.focusGame(closed.appId);
    fromList.current = false;
  };

  return (
    <div className="library">
      <LibraryToolbar
        ref={toolbar}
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
        {model.shown.length > 0 && (
          <GameWindow
            key={view}
            ref={gameWindow}
            view={view}
            games={model.shown}
            order={order}
            factsOf={model.factsOf}
            runningAppId={runningAppId}
            coveredTop={coveredTop}
            onOpen={openDetails}
            onMenu={openMenu}
          />
        )}
      </div>
      {menu !== null && (
        <GameContextMenu
          target={menu}
          onClose={() => setMenu(null)}
          onLighting={
            lightingOn
              ? () => {
                  fromList.current = true;
                  setDetails({ appId: menu.appId, lighting: true });
                }
              : undefined
          }
          canUninstall={menu.installed && menu.appId !== runningAppId}
        />
      )}
      <LibraryDetails choice={details} games={model.games} factsOf={model.factsOf} onClose={closeDetails} />
    </div>
  );
}
