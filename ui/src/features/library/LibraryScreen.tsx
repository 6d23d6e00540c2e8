/**
 * The Library tab as the start-up script holds it: its loading, failed and empty states. The games
 * themselves (toolbar, list, menus, details) are a chunk of their own that starts loading as the tab
 * mounts, beside the game list's own request, so it is there when the list arrives.
 */
import { useEffect } from 'react';
import { Placeholder } from '../../components/ArtTile';
import { RefreshIcon } from '../../components/icons';
import { lazyPart } from '../../components/lazyPart';
import { whenIdle } from '../../components/whenIdle';
import { useLibraryRefresh, useLibraryStatus } from '../../data/library/queries';
import { detailsRequestStore, requestDetails } from '../../data/state/globals';
import { useStore } from '../../data/state/store';
import { prepareDateFormat } from '../../formats/values';
import { libraryText } from '../../texts/library';
import { text } from '../../texts/page';

function LoadingState() {
  return (
    <div className="library-loading" role="status" aria-busy="true" aria-label={libraryText.loadingLibrary}>
      {Array.from({ length: 6 }, (_, i) => (
        <Placeholder key={i} />
      ))}
    </div>
  );
}

const view = lazyPart(() => import('./LibraryView').then((m) => m.LibraryView), <LoadingState />);

export const loadLibraryView = view.load;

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

/**
 * A details request (the now-playing chip) that comes while there are no games to show opens nothing and
 * is cleared here: the games' view, which handles it once the games are there, would otherwise open it on
 * its own after a later refresh. While the games' chunk is still on its way the request waits for it.
 */
function useDropDetailsRequest(hasGames: boolean): void {
  const requested = useStore(detailsRequestStore, (s) => s.detailsRequest);
  useEffect(() => {
    if (requested !== null && !hasGames) requestDetails(null);
  }, [requested, hasGames]);
}

function LibraryContent({ search }: { search: string }) {
  const status = useLibraryStatus();
  useDropDetailsRequest(status.state === 'ready');
  useEffect(() => {
    // A chunk that fails here fails again on use, where its error text shows.
    view.load().catch(() => {});
    return whenIdle(() => prepareDateFormat());
  }, []);
  switch (status.state) {
    case 'loading':
      return <LoadingState />;
    case 'failed':
      return <FailedState code={status.error} />;
    case 'empty':
      return <EmptyState />;
    case 'ready':
      return <view.Part search={search} />;
  }
}

export function LibraryScreen({ search }: { search: string }) {
  return (
    <div role="tabpanel" aria-label={text.tabLibrary} data-tab="library" className="library-panel">
      <LibraryContent search={search} />
    </div>
  );
}
