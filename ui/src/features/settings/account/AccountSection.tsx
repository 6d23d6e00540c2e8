import { Placeholder } from '../../../components/ArtTile';
import { settingsText } from '../../../texts/settings';
import { Block } from '../../../components/formParts';
import { usePingQuery } from '../../../data/settings/queries';
import { ApiKeyBlock } from './ApiKeyBlock';
import { AppUpdatesBlock } from './AppUpdatesBlock';
import { GameDataBlock } from './GameDataBlock';
import { ProductAccountBlock } from './ProductAccountBlock';
import { StoreRegionBlock } from './StoreRegionBlock';

function AboutBlock() {
  const ping = usePingQuery().data;
  return (
    <Block title={settingsText.aboutTitle}>
      {ping ? (
        <p>
          <strong>{ping.name}</strong> v{ping.version}
        </p>
      ) : (
        <Placeholder label={settingsText.loadingVersion} />
      )}
    </Block>
  );
}

export function AccountSection() {
  return (
    <>
      <ApiKeyBlock />
      <ProductAccountBlock />
      <GameDataBlock />
      <StoreRegionBlock />
      <AppUpdatesBlock />
      <AboutBlock />
    </>
  );
}
