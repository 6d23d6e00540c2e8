/** The "Game data" block: the age of the library cache with a refresh, and the metadata refresh state. */
import { ageText } from '../../../formats/values';
import { useMetadataRefreshRunning } from '../../../data/library/metadata';
import { useLibraryQuery, useLibraryRefresh } from '../../../data/library/queries';
import { settingsText } from '../../../texts/settings';
import { RefreshIcon } from '../icons';
import { Block } from '../../../components/formParts';

export function GameDataBlock() {
  const library = useLibraryQuery().data;
  const refresh = useLibraryRefresh();
  const metadataRunning = useMetadataRefreshRunning();
  const fetchedAt = library?.fetched_at ?? 0;
  return (
    <Block title={settingsText.gameDataTitle}>
      <div className="fact-row">
        <span>{settingsText.libraryRow}</span>
        <span>
          {library?.source === 'stale_cache' && <span className="amber">{settingsText.cachedPrefix}</span>}
          {fetchedAt > 0 ? `${settingsText.updatedPrefix}${ageText(fetchedAt)}` : settingsText.notLoaded}
        </span>
      </div>
      <div>
        <button
          type="button"
          className="btn-secondary"
          disabled={refresh.isPending}
          onClick={() => refresh.mutate(undefined)}
        >
          <RefreshIcon spinning={refresh.isPending} />
          {refresh.isPending ? settingsText.refreshing : settingsText.refreshLibrary}
        </button>
      </div>
      <div className="fact-row">
        <span>{settingsText.metadataRow}</span>
        <span>{metadataRunning ? settingsText.metadataUpdating : settingsText.metadataFresh}</span>
      </div>
      <div
        className={metadataRunning ? 'thin-bar busy' : 'thin-bar'}
        role="progressbar"
        aria-label={settingsText.metadataBarLabel}
        aria-busy={metadataRunning}
      />
      <p className="muted">{settingsText.metadataText}</p>
    </Block>
  );
}
